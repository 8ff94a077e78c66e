#!/usr/bin/env python3
"""The account-set script: reads the schema description (data/AccountSchema.txt) and writes the T-SQL
script a new account set is created from, batches separated by lines "GO": every table with its keys and
indexes, then the seed batches of data/AccountSeed.sql as they stand; and the server's list of the
description's indexes, triggers and own tables, from which it makes them on an account set that lacks them.

Usage: account_schema.py DESCRIPTION SEED OUTPUT      write the script
       account_schema.py --dump SCRIPT                print the canonical form of a script (what the
                                                      schema test compares)
       account_schema.py --cost-columns DESCRIPTION OUTPUT
                                                      write the server's list of cost columns (a C++
                                                      include: one "TABLE.COLUMN" text a line)
       account_schema.py --columns DESCRIPTION OUTPUT
                                                      write the server's list of the tables' columns (a
                                                      C++ include: table, column and type a row)
       account_schema.py --scopes DESCRIPTION OUTPUT
                                                      write the server's list of the tables' scope
                                                      declarations (a C++ include: table, kind, and
                                                      the kind's words a row)
       account_schema.py --posting DESCRIPTION OUTPUT
                                                      write the server's list of what the posting
                                                      engine owns (a C++ include: table, column and
                                                      kind a row)
       account_schema.py --declarations DESCRIPTION OUTPUT
                                                      write the server's list of indexes, triggers and
                                                      server tables (a C++ include: one row each with
                                                      its kind, name and statement)

The description, one item a line ('#' starts a comment):
    block NAME                  a run of columns several tables share (and indexes: "*" in an
                                index's name stands for the name of the table that uses the block)
    table NAME                  a table; its lines follow, indented
      COLUMN TYPE [identity] [not null | null] [default VALUE] [cost] [posting] [free] [held CAPTION]
                                "cost": the column holds a cost (cost price, cost amount, gross
                                profit), which a user without price visibility never reads;
                                "posting": the posting engine writes the column (a bill's audit, void
                                and reversal state, the costs and figures an audit books on a bill, the
                                open quantities quoting bills lower), and only it: the SQL executor
                                never changes it, nor inserts a row that holds a value in it;
                                "free": a free text of a bill's header or lines (a remark, a contract,
                                invoice or voucher number, a contact, a custom field): nothing the
                                posting or a report's figures read. Once the bill is posted (its
                                header's "posting audited" flag set, which a reversed and a reversing
                                bill keep) every other column of its header and lines is the
                                posting's: the SQL executor changes only its free texts;
                                "held CAPTION": on a table of "scope held", a right of the row's user
                                (a flag, a price column), named CAPTION in the windows and refusals
      use BLOCK                 the block's columns at this place (and its scope lines)
      scope owner COLUMN        a row belongs to the user this column names (a bill's BillManID):
                                without LOOKOTHERBILL a user reads only his own
      scope reversal STATE PAIR on a table of "scope owner": a row whose STATE is 2 is the reversing bill
                                of the row of the table its PAIR column names (a red reversal), and
                                belongs to that row's owner, so that it (its lines and ledger rows too)
                                is read wherever the bill it reverses is, and nowhere else
      scope partner|warehouse|goods|account COLUMN
                                the column names a partner, warehouse, goods or money account: a user
                                whose grants of that kind are narrowed reads only rows that name a
                                granted one (or none: 0 or NULL); on a master table the column is IDX
      scope lines HEADER        a row goes with the row of HEADER its MAINTABLEIDX names (a bill's lines
                                and settled rows, a kit's parts)
      scope ledger              a row goes with the bill that made it (BillType, BillID)
      scope names COLUMN        the column names a master without the row belonging to it (declared, so
                                that the check of the bill catalogue's columns finds it)
      scope grant KIND USER KEY the grant table of a kind: USER names the user, KEY the granted item;
                                it carries a unique index over (USER, KEY), which its views read
      scope made KIND           on a grant table of KIND: the one a KIND item that a narrowed user makes
                                is granted to him in (the grants window's); every kind that has grant
                                tables has one such table
      scope held USER           the table holds rights of the user its column USER names, one bit
                                column each (the user flags, the price columns): nobody who is no
                                administrator hands on one he does not hold himself. Every bit column
                                of it is a right ("held CAPTION") or is named by a "scope none" line
      scope refers TABLE COLUMN ...
                                the columns name a row of TABLE (by its IDX) that no grant narrows: a
                                department, an employee, an invoice kind; on a bill's header or lines
                                the row must exist when the bill is written and audited, and it is not
                                deleted while a bill names it
      scope unheld COLUMN ...: WHY
                                the columns name a kind of which the account set keeps no rows (no
                                window offers one to choose), and why: on a bill's header or lines
                                they hold 0 or nothing when the bill is written and when it is audited
      scope none COLUMN ...: WHY
                                the columns name something no grant narrows (a bill type, a
                                department, the quoted line), and why
    Every integer column but the table's own key (its identity, IDX or a primary key of one column) is
    named by one of its table's scope lines (or its block's) or is a value ("scope values"): a key
    column nobody declared fails the build, whatever its name, so a new table or column that names a
    partner, warehouse, goods, money account or owner cannot be read whole by a narrowed user for want
    of a line. A column of a composite primary key is no exception.
    scope keys KIND NAME ...    the columns that hold KIND's key (partner, warehouse, goods, account):
                                NAME in any table, TABLE.NAME in that table alone (a master's IDX). A
                                scope line of KIND (and a grant of KIND, a "scope names") names only a
                                column that holds that kind's key, and a column that holds one is
                                declared by a scope line of its kind (or "scope names"), never "none"
    scope values NAME ...: WHY  integer columns of these names hold no key (counts, flags, orders, kinds)
      posting table: WHY        every row and column of the table is the posting engine's (the stock
                                log, the batches, the money ledgers, the closings and their
                                snapshots): the SQL executor neither inserts, changes nor deletes one
      posting rows: WHY         the table's rows come and go with the posting engine only (the stock
                                rows): the SQL executor neither inserts nor deletes one, and changes
                                only its columns that are not marked "posting"
      posting audited COLUMN: WHY
                                a row whose COLUMN is not 0 has been posted (an audited bill or
                                opening balance): the SQL executor neither deletes it nor changes its
                                key, nor adds, deletes or moves a row of a table whose "scope lines"
                                name this table while it is posted
      primary key (A, ...)
      unique NAME (A, ...)      a unique constraint of the table
      index NAME (A, ...)       an index; "unique index" for a unique one; "... where CONDITION"
                                for one that holds only the rows meeting the condition
    server table NAME           a table the server makes itself, in SQLite's own words (one the
                                client's script cannot declare: without rowid, a text index); the
                                statement after "CREATE TABLE NAME" (or "CREATE VIRTUAL TABLE NAME"
                                when it starts with USING) follows, indented
    scope derived NAME ...      tables made from every goods and stock row (a name stands also for the
                                tables it starts): nothing of them while goods or warehouses are narrowed;
                                a server table that holds a key column or an integer that is no value
                                is one of them (it carries no scope lines)
    trigger NAME                a trigger, which the server makes too; the statement after
                                "CREATE TRIGGER NAME" follows, indented
The server's objects are not in the script: its dialect has no such statements, and the free SQL of
account-set creation makes neither triggers nor virtual tables. The server makes them from the list
--declarations writes, as it makes the indexes an older account set lacks (appserver/store/Upgrade.cpp).
The script runner joins the lines of a batch with blanks, so the script carries no comment lines.
"""
import hashlib
import os
import re
import sys


class Column:
    def __init__(self, name, type_, args='', identity=False, not_null=False, default=None, cost=False, held=None, posting=False, free=False):
        self.name, self.type, self.args = name, type_.lower(), args
        self.cost = cost
        self.posting = posting  # the posting engine's alone ("posting")
        self.free = free  # a free text the executor may change on a posted bill ("free")
        self.held = held  # the caption of a right a user holds ("held CAPTION"), or None
        self.identity, self.not_null, self.default = identity, not_null or identity, default

    def type_text(self):
        return self.type + ('(%s)' % self.args if self.args else '')

    def canonical(self):
        parts = [self.name, self.type_text()]
        if self.identity:
            parts.append('identity')
        parts.append('not null' if self.not_null else 'null')
        if self.default is not None:
            parts.append('default ' + self.default)
        return ' '.join(parts)

    def sql(self):
        s = ' [%s] [%s]' % (self.name, self.type)
        if self.args:
            s += ' (%s)' % ', '.join(a.strip() for a in self.args.split(','))
        if self.identity:
            s += ' IDENTITY (1, 1)'
        s += ' NOT NULL' if self.not_null else ' NULL'
        if self.default is not None:
            s += ' DEFAULT (%s)' % self.default
        return s


class Table:
    def __init__(self, name):
        self.name = name
        self.columns = []
        self.primary = None      # column list
        self.uniques = []        # (name, columns)
        self.indexes = []        # (name, unique, columns, condition or '')
        self.scopes = []         # (kind, words)
        self.posting = None      # "table", "rows" or None
        self.audited = None      # the flag column of a "posting audited" line


class Block:
    def __init__(self):
        self.columns = []
        self.indexes = []        # as a table's, "*" in the name for the table's
        self.scopes = []
        self.audited = None


SCOPE_KINDS = {'owner': 1, 'reversal': 2, 'partner': 1, 'warehouse': 1, 'goods': 1, 'account': 1, 'lines': 1, 'ledger': 0, 'names': 1, 'grant': 3, 'made': 1,
               'held': 1}
DERIVED = []  # the names of "scope derived" lines
KEY_KINDS = ('partner', 'warehouse', 'goods', 'account')


class Keys:
    """What the description declares of its columns beside the tables: which kind of key a column holds
    ("scope keys"), the integer columns that hold none ("scope values") and the derived tables."""

    def __init__(self):
        self.kinds = {}       # upper-case NAME or TABLE.NAME -> kind
        self.values = set()   # upper-case names
        self.derived = []

    def kind_of(self, table, column):
        qualified = self.kinds.get('%s.%s' % (table.upper(), column.upper()))
        return qualified or self.kinds.get(column.upper())

    def is_derived(self, table):
        return any(table.upper().startswith(n.upper()) for n in self.derived)


class ServerObject:
    """A table or trigger the server makes itself: its kind, name and SQLite statement."""

    def __init__(self, kind, name, body):
        self.kind, self.name, self.body = kind, name, ' '.join(body.split())

    def sql(self):
        if self.kind == 'trigger':
            return 'CREATE TRIGGER %s %s' % (self.name, self.body)
        if self.body.upper().startswith('USING '):
            return 'CREATE VIRTUAL TABLE %s %s' % (self.name, self.body)
        return 'CREATE TABLE %s %s' % (self.name, self.body)


def split_names(text):
    return [c.strip().strip('[]') for c in text.split(',') if c.strip()]


# ------------------------------------------------------------------------------------------ description

COLUMN_RE = re.compile(r'^(\w+)\s+(\w+)(?:\(([0-9, ]+)\))?((?:\s+identity)?)((?:\s+not null)?)(?:\s+null)?'
                       r'(?:\s+default\s+(.+))?$', re.I)
KEYED_RE = re.compile(r'^(unique index|index|unique)\s+([\w*]+)\s*\(([^)]*)\)(?:\s+where\s+(.+))?$', re.I)


def read_schema(path, keys_declared=True):
    """Tables in their order and the server's own tables and triggers, from the description file; with
    keys_declared, every key column declared (check_declared_keys: a layout read back from a script
    carries no scope lines)."""
    blocks, tables, objects, current, target, body = {}, [], [], None, None, None
    keys = Keys()
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for number, raw in enumerate(text.split('\n'), 1):
        # A statement's lines are SQL as they stand; elsewhere '#' starts a comment.
        line = raw.rstrip() if body is not None and raw[:1].isspace() else raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        where = '%s:%d: ' % (path, number)
        if not line[0].isspace():
            word, _, name = line.partition(' ')
            name = name.strip()
            current, target, body = None, None, None
            if word == 'block':
                target = blocks.setdefault(name, Block())
            elif word == 'table':
                current = Table(name)
                tables.append(current)
                target = current
            elif word == 'scope' and name.startswith('derived '):
                DERIVED.extend(name.split()[1:])
                keys.derived.extend(name.split()[1:])
            elif word == 'scope' and name.startswith('keys '):
                kind, *names = name.split()[1:]
                if kind not in KEY_KINDS or not names:
                    raise SystemExit(where + 'scope keys names a kind (%s) and its columns' % ', '.join(KEY_KINDS))
                for n in names:
                    if keys.kinds.setdefault(n.upper(), kind) != kind:
                        raise SystemExit(where + '%s holds the key of two kinds' % n)
            elif word == 'scope' and name.startswith('values '):
                columns, _, why = name[len('values '):].partition(':')
                if not columns.split() or not why.strip():
                    raise SystemExit(where + 'scope values names its columns and says why: ' + line)
                keys.values.update(c.upper() for c in columns.split())
            elif word in ('trigger', 'server') and re.match(r'^(table\s+)?\w+$', name) and (word == 'server') == name.startswith('table'):
                body = []
                objects.append((word == 'trigger' and 'trigger' or 'table', name.split()[-1], body, where))
            else:
                raise SystemExit(where + 'expected "block", "table", "server table" or "trigger"')
            continue
        if body is not None:
            body.append(line.strip())
            continue
        line = line.strip()
        if target is None:
            raise SystemExit(where + 'cannot read: ' + line)
        if line.startswith('use '):
            name = line[4:].strip()
            if name not in blocks or current is None:
                raise SystemExit(where + 'no block ' + name)
            current.columns.extend(blocks[name].columns)
            current.indexes.extend((n.replace('*', current.name), u, c, w) for n, u, c, w in blocks[name].indexes)
            current.scopes.extend(blocks[name].scopes)
            if blocks[name].audited:
                if current.audited:
                    raise SystemExit(where + 'two "posting audited" lines for ' + current.name)
                current.audited = blocks[name].audited
            continue
        if line.startswith('posting '):
            words, _, why = line[len('posting '):].partition(':')
            words = words.split()
            if not why.strip() or not words:
                raise SystemExit(where + 'a posting line says why: ' + line)
            if words[0] in ('table', 'rows') and len(words) == 1 and current is not None and current.posting is None:
                current.posting = words[0]
            elif words[0] == 'audited' and len(words) == 2 and target.audited is None:
                target.audited = words[1]
            else:
                raise SystemExit(where + 'expected "posting table: why", "posting rows: why" or "posting audited COLUMN: why"')
            continue
        if line.startswith('scope none '):
            columns, _, why = line[len('scope none '):].partition(':')
            if not columns.split() or not why.strip():
                raise SystemExit(where + 'scope none names its columns and says why: ' + line)
            target.scopes.append(('none', columns.split()))
            continue
        if line.startswith('scope unheld '):
            columns, _, why = line[len('scope unheld '):].partition(':')
            if not columns.split() or not why.strip():
                raise SystemExit(where + 'scope unheld names its columns and says why: ' + line)
            target.scopes.append(('unheld', columns.split()))
            continue
        if line.startswith('scope refers '):
            words = line.split()[2:]
            if len(words) < 2:
                raise SystemExit(where + 'scope refers names a table and its columns: ' + line)
            target.scopes.append(('refers', words))
            continue
        if line.startswith('scope '):
            words = line.split()[1:]
            if words[0] not in SCOPE_KINDS or len(words) != 1 + SCOPE_KINDS[words[0]]:
                raise SystemExit(where + 'cannot read: ' + line)
            target.scopes.append((words[0], words[1:]))
            continue
        m = re.match(r'^primary key\s*\(([^)]*)\)$', line, re.I)
        if m and current:
            current.primary = split_names(m.group(1))
            continue
        m = KEYED_RE.match(line)
        if m:
            kind = m.group(1).lower()
            if ('*' in m.group(2)) != (current is None) or (kind == 'unique' and current is None):
                raise SystemExit(where + 'an index of a block names "*" for its table, one of a table does not')
            if kind == 'unique':
                current.uniques.append((m.group(2), split_names(m.group(3))))
            else:
                target.indexes.append((m.group(2), kind == 'unique index', split_names(m.group(3)), ' '.join((m.group(4) or '').split())))
            continue
        held = re.search(r'\s+held\s+(\S+)$', line)
        if held:
            line = line[:held.start()].rstrip()
        marks = set()
        while True:
            mark = re.search(r'\s+(cost|posting|free)$', line, re.I)
            if not mark:
                break
            marks.add(mark.group(1).lower())
            line = line[:mark.start()].rstrip()
        cost = 'cost' in marks
        m = COLUMN_RE.match(line)
        if not m or target is None:
            raise SystemExit(where + 'cannot read: ' + line)
        target.columns.append(Column(m.group(1), m.group(2), (m.group(3) or '').replace(' ', ''), bool(m.group(4).strip()),
                                     bool(m.group(5).strip()), m.group(6), cost, held.group(1) if held else None, 'posting' in marks,
                                     'free' in marks))
    for t in tables:
        seen = set()
        for c in t.columns:
            if c.name.upper() in seen:
                raise SystemExit('%s: column %s twice in %s' % (path, c.name, t.name))
            seen.add(c.name.upper())
    server = []
    for kind, name, lines, where in objects:
        if not lines:
            raise SystemExit(where + 'no statement for ' + name)
        server.append(ServerObject(kind, name, ' '.join(lines)))
        if keys_declared and kind == 'table':
            check_server_table(where, server[-1], keys)
    for t in tables:
        if any(c.held for c in t.columns) and not any(k == 'held' for k, _ in t.scopes):
            raise SystemExit('%s: %s: "held" columns on a table without "scope held USER"' % (path, t.name))
        have = set(c.name.upper() for c in t.columns)
        tables_by = set(x.name.upper() for x in tables)
        for kind, words in t.scopes:
            named = words[-2:] if kind == 'grant' else [] if kind in ('lines', 'ledger', 'made') else words[1:] if kind == 'refers' else words
            if kind == 'held':
                check_held(path, t)
            if kind == 'ledger':
                named = ['BillType', 'BillID']
            if kind == 'lines':
                named = ['MAINTABLEIDX']
                if words[0].upper() not in tables_by:
                    raise SystemExit('%s: %s: scope lines of an unknown table %s' % (path, t.name, words[0]))
            if kind == 'grant' and words[0] not in ('partner', 'warehouse', 'goods', 'account'):
                raise SystemExit('%s: %s: a grant of an unknown kind %s' % (path, t.name, words[0]))
            if kind == 'reversal' and not any(k == 'owner' for k, _ in t.scopes):
                raise SystemExit('%s: %s: scope reversal on a table without "scope owner"' % (path, t.name))
            if kind == 'made' and ('grant', words[0]) not in [(k, w[0]) for k, w in t.scopes]:
                raise SystemExit('%s: %s: scope made %s on a table that holds no grant of the kind' % (path, t.name, words[0]))
            if kind == 'refers':
                check_refers(path, t, words, tables, keys if keys_declared else None)
            if kind == 'unheld':
                check_refers(path, t, [None] + words, tables, keys if keys_declared else None)
            for c in named:
                if c.upper() not in have:
                    raise SystemExit('%s: %s: scope %s names no column %s' % (path, t.name, kind, c))
        if keys_declared:
            check_declared_keys(path, t, keys)
    check_made(path, tables)
    check_posting(path, tables)
    check_free(path, tables)
    names = [n.upper() for n, *_ in (i for t in tables for i in t.indexes)] + [t.name.upper() for t in tables]
    names += [o.name.upper() for o in server]
    for n in set(n for n in names if names.count(n) > 1):
        raise SystemExit('%s: the name %s declared twice' % (path, n))
    return tables, server


def check_posting(path, tables):
    """What the posting engine owns names columns that are there: a posted row's flag column, and no
    column marked "posting" on a table that is the posting's whole."""
    for t in tables:
        names = set(c.name.upper() for c in t.columns)
        if t.audited and t.audited.upper() not in names:
            raise SystemExit('%s: %s: posting audited names no column %s' % (path, t.name, t.audited))
        if t.posting == 'table' and any(c.posting for c in t.columns):
            raise SystemExit('%s: %s: every column of a "posting table" is the posting\'s: mark none "posting"' % (path, t.name))
        if t.posting == 'table' and t.audited:
            raise SystemExit('%s: %s: a "posting table" has no posted rows of its own' % (path, t.name))


TEXT_TYPES = ('char', 'nchar', 'varchar', 'nvarchar', 'text', 'ntext')


def posted_bill_tables(tables):
    """The tables whose rows are posted bills' (a "posting audited" table and the tables whose "scope lines"
    name one), each with its header table."""
    by = {t.name.upper(): t for t in tables}
    out = [(t, t) for t in tables if t.audited]
    for t in tables:
        for kind, words in t.scopes:
            header = by.get(words[0].upper()) if kind == 'lines' else None
            if header is not None and header.audited and header is not t:
                out.append((t, header))
    return out


def check_free(path, tables):
    """A free text is a text column of a posted bill's header or lines that the posting does not own."""
    posted = set(t.name.upper() for t, _ in posted_bill_tables(tables))
    for t in tables:
        for c in t.columns:
            if not c.free:
                continue
            if c.type not in TEXT_TYPES or c.posting or c.cost:
                raise SystemExit('%s: %s.%s: "free" marks a text the posting does not own' % (path, t.name, c.name))
            if t.name.upper() not in posted:
                raise SystemExit('%s: %s.%s: "free" on a table that holds no posted bill\'s rows' % (path, t.name, c.name))


def check_held(path, t):
    """A table of rights held by users: each bit column is a right with its caption or says why not."""
    free = set(c.upper() for k, w in t.scopes if k == 'none' for c in w)
    for c in t.columns:
        if c.type == 'bit' and not c.held and c.name.upper() not in free:
            raise SystemExit('%s: %s.%s: a bit column of a table of rights is a right ("held CAPTION") or is named by '
                             '"scope none %s: why"' % (path, t.name, c.name, c.name))
        if c.held and c.type != 'bit':
            raise SystemExit('%s: %s.%s: a right is a bit column' % (path, t.name, c.name))


def check_made(path, tables):
    """Each kind that has grant tables names one of them as the table a new item is granted in."""
    for kind in KEY_KINDS:
        grants = [t.name for t in tables for k, w in t.scopes if k == 'grant' and w[0] == kind]
        made = [t.name for t in tables for k, w in t.scopes if k == 'made' and w[0] == kind]
        if grants and len(made) != 1:
            raise SystemExit('%s: the %s grants (%s) need one "scope made %s" line, on the table a new %s is granted in%s' %
                             (path, kind, ', '.join(grants), kind, kind, ' (found on %s)' % ', '.join(made) if made else ''))


def check_refers(path, t, words, tables, keys):
    """A "scope refers" line names a table keyed by IDX and integer columns that hold no granted kind's key
    (a "scope unheld" line the columns alone, `words[0]` None)."""
    target = next((x for x in tables if x.name.upper() == words[0].upper()), None) if words[0] else None
    if words[0] and (target is None or 'IDX' not in [c.name.upper() for c in target.columns]):
        raise SystemExit('%s: %s: scope refers %s: no table of that name keyed by IDX' % (path, t.name, words[0]))
    types = {c.name.upper(): c.type for c in t.columns}
    for c in words[1:]:
        if not is_integer(types.get(c.upper(), '')):
            raise SystemExit('%s: %s: scope refers names %s, which holds no integer key' % (path, t.name, c))
        held = keys.kind_of(t.name, c) if keys else None
        if held:
            raise SystemExit('%s: %s: scope refers %s: the column holds a %s key (declare it "scope %s %s")' % (path, t.name, c, held, held, c))


KEY_COLUMN_RE = re.compile(r'(ID|IDX)$', re.I)
INTEGER_TYPES = ('int', 'bigint', 'smallint', 'tinyint')


def declared_columns(t):
    """(upper-case column, what declares it) for every column the table's scope lines name: the kind of
    key for a scope line of a key kind or a grant's key, else the line's kind."""
    named = []
    for kind, words in t.scopes:
        if kind == 'lines':
            named.append(('MAINTABLEIDX', kind))
        elif kind == 'ledger':
            named += [('BILLTYPE', kind), ('BILLID', kind)]
        elif kind == 'grant':
            named += [(words[1].upper(), 'grant'), (words[2].upper(), words[0])]
        elif kind == 'made':
            pass
        elif kind == 'refers':
            named += [(w.upper(), kind) for w in words[1:]]
        else:
            named += [(w.upper(), kind) for w in words]
    return named


def is_integer(type_):
    return type_.lower() in INTEGER_TYPES or type_.upper() == 'INTEGER'


def check_declared_keys(path, t, keys):
    """Every key column of the table is declared, by a scope line of the kind of key it holds (see
    "scope none", "scope keys"), every other integer column is a value, and a grant table has the
    unique (user, key) index its views read."""
    declared = declared_columns(t)
    for c, kind in declared:
        held = keys.kind_of(t.name, c)
        if kind in KEY_KINDS and held != kind:
            raise SystemExit('%s: %s: scope %s %s: %s' % (path, t.name, kind, c, 'the column holds a %s key' % held if held else
                                                             'no "scope keys %s" line names the column' % kind))
        if kind == 'names' and not held:
            raise SystemExit('%s: %s: scope names %s: no "scope keys" line names the column' % (path, t.name, c))
    by_column = {}
    for c, kind in declared:
        by_column.setdefault(c, set()).add(kind)
    # The table's own key: its identity, IDX, or a primary key of one column (each column of a composite
    # key names something).
    own = set(c.upper() for c in (t.primary or [])) if t.primary and len(t.primary) == 1 else set()
    for c in t.columns:
        held = keys.kind_of(t.name, c.name)
        kinds = by_column.get(c.name.upper(), set())
        if held and not kinds & {held, 'names'}:
            raise SystemExit('%s: %s.%s holds a %s key: declare it "scope %s %s" (or "scope names %s")' %
                             (path, t.name, c.name, held, held, c.name, c.name))
        if held or c.identity or c.name.upper() == 'IDX' or c.name.upper() in own or kinds or not is_integer(c.type):
            continue
        if KEY_COLUMN_RE.search(c.name):
            raise SystemExit('%s: %s.%s names a key that no scope line declares: add "scope partner|warehouse|goods|account|'
                             'owner|names %s" or "scope none %s: why no grant narrows it"' % (path, t.name, c.name, c.name, c.name))
        if c.name.upper() not in keys.values:
            raise SystemExit('%s: %s.%s is an integer column that no scope line declares: a key is declared by its scope line '
                             '(and its kind\'s "scope keys"), a count, flag or order is named by "scope values"' % (path, t.name, c.name))
    for kind, words in t.scopes:
        if kind != 'grant':
            continue
        pair = [words[1].upper(), words[2].upper()]
        keyed = [cols for _, unique, cols, where in t.indexes if unique and not where] + [cols for _, cols in t.uniques]
        if not any([x.upper() for x in cols] == pair for cols in keyed):
            raise SystemExit('%s: %s: a grant table carries a unique index over (%s, %s)' % (path, t.name, words[1], words[2]))


SERVER_CONSTRAINTS = ('PRIMARY', 'UNIQUE', 'CHECK', 'FOREIGN', 'CONSTRAINT')


def server_columns(body):
    """(name, type) of each column a server table's statement declares (a virtual table's columns have
    no type)."""
    m = re.match(r'^(?:USING\s+\w+\s*)?\((.*)\)', body, re.I | re.S)
    if not m:
        return []
    out = []
    for it in split_top(m.group(1)):
        words = it.split()
        if not words or words[0].upper() in SERVER_CONSTRAINTS or '=' in it:
            continue
        out.append((words[0].strip('[]"'), words[1] if len(words) > 1 else ''))
    return out


def check_server_table(where, table, keys):
    """A server table carries no scope lines: one that holds a key column, or an integer column that is
    no value, is a derived table, which a narrowed user reads nothing of."""
    if keys.is_derived(table.name):
        return
    for name, type_ in server_columns(table.body):
        held = keys.kind_of(table.name, name)
        if held or (is_integer(type_) and (KEY_COLUMN_RE.search(name) or name.upper() not in keys.values)):
            raise SystemExit(where + 'server table %s holds %s, and no scope line can declare it there: name the table in '
                             '"scope derived"' % (table.name, 'a %s key (%s)' % (held, name) if held else 'the integer column %s' % name))


def read_description(path, keys_declared=True):
    """Tables in their order, from the description file."""
    return read_schema(path, keys_declared)[0]


def index_sql(table, index):
    name, unique, cols, condition = index
    text = 'CREATE %sINDEX [%s] ON [dbo].[%s](%s)' % ('UNIQUE ' if unique else '', name, table, ', '.join('[%s]' % c for c in cols))
    return text + (' WHERE ' + condition if condition else ' ON [PRIMARY]')


def table_sql(t):
    defs = [c.sql() for c in t.columns]
    if t.primary:
        defs.append(' CONSTRAINT [PK_%s] PRIMARY KEY CLUSTERED (%s)' % (t.name, ', '.join('[%s]' % c for c in t.primary)))
    for name, cols in t.uniques:
        defs.append('CONSTRAINT [%s] UNIQUE (%s)' % (name, ', '.join('[%s]' % c for c in cols)))
    return '\n'.join(['CREATE TABLE [dbo].[%s] (' % t.name, ' ,\n'.join(defs), ') ON [PRIMARY]'])


def render(tables, seed_text):
    out = []
    for t in tables:
        out.append(table_sql(t))
        out.append('GO')
        for index in t.indexes:
            out.append(index_sql(t.name, index))
            out.append('GO')
    seed = seed_text.rstrip('\n')
    if seed:
        out.append(seed)
        if not seed.split('\n')[-1].strip().upper() == 'GO':
            out.append('GO')
    return '\n'.join(out) + '\n'


# ------------------------------------------------------------------------------------------ a script

def batches(text):
    """The batches of a script as the client sends them: lines between lines of GO alone."""
    result, cur = [], []
    for line in text.split('\n'):
        if line.strip().upper() == 'GO':
            if '\n'.join(cur).strip():
                result.append('\n'.join(cur))
            cur = []
        else:
            cur.append(line)
    return result  # text after the last GO is not sent


DEF_RE = re.compile(r'^\[(\w+)\]\s+\[(\w+)\](?:\s*\(([0-9, ]+)\))?(\s+IDENTITY\s*\(1,\s*1\))?\s+(NOT NULL|NULL)'
                    r'(?:\s+DEFAULT\s+\((.*)\))?$', re.I)


def split_top(text):
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(cur)
            cur = ''
        else:
            cur += ch
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


def parse_script(text):
    """Tables (by upper-case name) and the other batches, in order, of a script."""
    tables, others = {}, []
    for b in batches(text):
        one = ' '.join(b.split())
        m = re.match(r'^CREATE TABLE \[dbo\]\.\[(\w+)\] \((.*)\) ON \[PRIMARY\]$', one)
        if m:
            t = Table(m.group(1))
            for d in split_top(m.group(2)):
                k = re.match(r'^CONSTRAINT \[(\w+)\] (PRIMARY KEY CLUSTERED|UNIQUE) \((.*)\)$', d)
                if k:
                    if k.group(2) == 'UNIQUE':
                        t.uniques.append((k.group(1), split_names(k.group(3))))
                    else:
                        t.primary = split_names(k.group(3))
                    continue
                c = DEF_RE.match(d)
                if not c:
                    raise SystemExit('cannot read column: ' + d)
                t.columns.append(Column(c.group(1), c.group(2), (c.group(3) or '').replace(' ', ''), bool(c.group(4)),
                                        c.group(5).upper() == 'NOT NULL', c.group(6)))
            tables[t.name.upper()] = t
            continue
        m = re.match(r'^CREATE (UNIQUE )?INDEX \[(\w+)\] ON \[dbo\]\.\[(\w+)\]\s*\(([^)]*)\)(?: ON \[PRIMARY\]| WHERE (.*))?$', one)
        if m:
            tables[m.group(3).upper()].indexes.append((m.group(2), bool(m.group(1)), split_names(m.group(4)), m.group(5) or ''))
            continue
        m = re.match(r'^ALTER TABLE \[dbo\]\.\[(\w+)\] ADD (.*)$', one)
        if m:
            c = DEF_RE.match(m.group(2))
            if not c:
                raise SystemExit('cannot read column: ' + m.group(2))
            tables[m.group(1).upper()].columns.append(
                Column(c.group(1), c.group(2), (c.group(3) or '').replace(' ', ''), bool(c.group(4)),
                       c.group(5).upper() == 'NOT NULL', c.group(6)))
            continue
        others.append(one)
    return tables, others


def canonical(text):
    """One line an item: every table with its columns (in order), keys and indexes, then one digest per
    other batch (the seed data), in order, as comments. It reads as a description itself."""
    tables, others = parse_script(text)
    lines = []
    for key in sorted(tables):
        t = tables[key]
        lines.append('table ' + t.name)
        lines += ['  ' + c.canonical() for c in t.columns]
        if t.primary:
            lines.append('  primary key (%s)' % ', '.join(t.primary))
        lines += ['  unique %s (%s)' % (n, ', '.join(c)) for n, c in t.uniques]
        lines += ['  %s %s (%s)%s' % ('unique index' if u else 'index', n, ', '.join(c), ' where ' + w if w else '')
                  for n, u, c, w in sorted(t.indexes)]
    for b in others:
        lines.append('# batch %s %s' % (hashlib.sha1(b.encode('utf-8')).hexdigest()[:16], b[:60]))
    return '\n'.join(lines) + '\n'


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def cost_columns(tables):
    """The C++ include of the cost columns: "TABLE.COLUMN" upper-case, one a line, sorted."""
    names = sorted({'%s.%s' % (t.name.upper(), c.name.upper()) for t in tables for c in t.columns if c.cost})
    return ''.join('"%s",\n' % n for n in names)


def posting(tables):
    """The C++ include of what the posting engine owns: {table, column, kind} a row, in the description's
    order: kind "table" or "rows" (column "") for a "posting table" or "posting rows" line, "column" for a
    column marked "posting", "audited" for the flag column of a "posting audited" line, "free" for a column
    marked "free"."""
    rows = []
    for t in tables:
        if t.posting:
            rows.append((t.name, '', t.posting))
        rows += [(t.name, c.name, 'column') for c in t.columns if c.posting]
        rows += [(t.name, c.name, 'free') for c in t.columns if c.free]
        if t.audited:
            rows.append((t.name, next(c.name for c in t.columns if c.name.upper() == t.audited.upper()), 'audited'))
    return ''.join('{%s, %s, %s},\n' % (c_string(n), c_string(c), c_string(k)) for n, c, k in rows)


def columns(tables):
    """The C++ include of every table's columns in order: {table, column, declared type} a row."""
    return ''.join('{"%s", "%s", "%s"},\n' % (t.name, c.name, c.type_text()) for t in tables for c in t.columns)


def scopes(tables, server):
    """The C++ include of the tables' scope declarations: {table, kind, words...} a row, in the
    description's order (a refers line a row per column, after the others); the derived tables as
    {name, "derived", "", "", ""}."""
    rows = [(t.name, k, (w + ['', '', ''])[:3]) for t in tables for k, w in t.scopes if k not in ('none', 'refers', 'unheld', 'held')]
    # A table of rights a row per right: {table, "held", user column, column, caption}.
    rows += [(t.name, 'held', [w[0], c.name, c.held]) for t in tables for k, w in t.scopes if k == 'held' for c in t.columns if c.held]
    # A refers line a row per column: {table, "refers", target, column, ""}; an unheld column refers to
    # no table: {table, "refers", "", column, ""}.
    rows += [(t.name, k, [w[0], c, '']) for t in tables for k, w in t.scopes if k == 'refers' for c in w[1:]]
    rows += [(t.name, 'refers', ['', c, '']) for t in tables for k, w in t.scopes if k == 'unheld' for c in w]
    known = set(t.name.upper() for t in tables) | set(o.name.upper() for o in server)
    for n in DERIVED:
        if n.upper() not in known:
            raise SystemExit('scope derived: no table %s' % n)
        rows.append((n, 'derived', ['', '', '']))
    return ''.join('{%s, %s, %s, %s, %s},\n' % (c_string(n), c_string(k), c_string(w[0]), c_string(w[1]), c_string(w[2])) for n, k, w in rows)


def c_string(text):
    return '"%s"' % text.replace('\\', '\\\\').replace('"', '\\"')


def declarations(tables, server):
    """The C++ include of the declarations the server makes on an account set that lacks them: every
    table and index (its T-SQL batch as the script has it, its lines joined by blanks as the client joins
    them, so that the dialect makes it alike) and the server's own tables and triggers (SQLite
    statements), one row each, in the description's order."""
    rows = []
    for t in tables:
        rows.append(('table', t.name, table_sql(t).replace('\n', ' ')))
        rows += [('index', n, index_sql(t.name, (n, u, c, w))) for n, u, c, w in t.indexes]
    rows += [('server ' + o.kind if o.kind == 'table' else o.kind, o.name, o.sql()) for o in server]
    return ''.join('{.kind = %s, .name = %s, .sql = %s},\n' % (c_string(k), c_string(n), c_string(s)) for k, n, s in rows)


def write_file(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + '.tmp', 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) == 4 and argv[1] == '--cost-columns':
        write_file(argv[3], cost_columns(read_description(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == '--posting':
        write_file(argv[3], posting(read_description(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == '--columns':
        write_file(argv[3], columns(read_description(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == '--scopes':
        write_file(argv[3], scopes(*read_schema(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == '--declarations':
        write_file(argv[3], declarations(*read_schema(argv[2])))
        return 0
    if len(argv) == 3 and argv[1] == '--dump':
        sys.stdout.write(canonical(read_text(argv[2])))
        return 0
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    # The script is also written from earlier layouts (the upgrade test's), which carry no scope lines;
    # the description's are checked by the server's lists, which the build writes from it.
    write_file(argv[3], render(read_description(argv[1], keys_declared=False), read_text(argv[2])))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
