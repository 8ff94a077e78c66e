#!/usr/bin/env python3
"""The account-set script written from data/AccountSchema.txt holds what the description says (every
table with its columns in order, types, defaults, keys and indexes, then the seed batches as they stand),
and the description is reachable from the layout account sets were made with before it
(account_schema_before.txt, the canonical form of that script) by the server's upgrade steps: every
column the description adds has its row in kAddedColumns, every declaration it changes its row in
kTypeChanges, every table, index, trigger and server table it adds a row of kAddedDeclarations naming it
and every index it drops a row of kDroppedIndexes (appserver/store/Upgrade.cpp), within
kAccountSchemaVersion. A change without its step is named in the failure."""
import fnmatch
import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
import account_schema  # noqa: E402

DESCRIPTION = os.path.join(ROOT, 'data', 'AccountSchema.txt')
SEED = os.path.join(ROOT, 'data', 'AccountSeed.sql')
BEFORE = os.path.join(HERE, 'account_schema_before.txt')
UPGRADE_CPP = os.path.join(ROOT, 'appserver', 'store', 'Upgrade.cpp')
UPGRADE_H = os.path.join(ROOT, 'appserver', 'store', 'Upgrade.h')


def text_of(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def generate():
    return account_schema.render(account_schema.read_description(DESCRIPTION), text_of(SEED))


def read_layout(text):
    """Tables by upper-case name from description text (the canonical form of a script is one too)."""
    with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False, encoding='utf-8') as f:
        f.write(text)
    try:
        return {t.name.upper(): t for t in account_schema.read_description(f.name, keys_declared=False)}
    finally:
        os.unlink(f.name)


# ------------------------------------------------------------------------------------------ the steps

class Steps:
    """What the upgrade declares: the schema version, the added columns, the type changes and the
    declarations (tables, indexes, triggers, server tables) added and indexes dropped."""

    def __init__(self, version, added, retyped, made=(), dropped=()):
        self.version = version
        self.added = added        # (version, table, column, declaration)
        self.retyped = retyped    # (column, type before, type now, becomes text)
        self.made = list(made)            # (version, name pattern)
        self.dropped = list(dropped)      # (version, index name pattern)

    def makes(self, name):
        return any(fnmatch.fnmatchcase(name, p) for _, p in self.made)

    def drops(self, name):
        return any(fnmatch.fnmatchcase(name, p) for _, p in self.dropped)

    @staticmethod
    def read(cpp_text, h_text):
        version = int(re.search(r'constexpr int kAccountSchemaVersion = (\d+);', h_text).group(1))
        added = [(int(v), t, c, d) for v, t, c, d in re.findall(
            r'\{\s*\.version = (\d+),\s*\.table = "(\w+)",\s*\.column = "(\w+)",\s*\.declaration = "([^"]*)"', cpp_text)]
        retyped = [(c, '%s(%s)' % (b, a.replace(' ', '')), n.replace(' ', ''), t == 'true') for c, b, a, n, t in re.findall(
            r'\{\s*\.column = "(\w+)",\s*\.before = "(\w+)",\s*\.args = "([^"]*)",\s*\.now = "([^"]*)",\s*\.toText = (\w+)\s*\}',
            cpp_text)]
        made = [(int(v), n) for v, n in re.findall(r'\{\s*\.version = (\d+),\s*\.name = "([^"]+)",\s*\.fill = \w+\s*\}', cpp_text)]
        dropped = [(int(v), n) for v, n in re.findall(r'\{\s*\.version = (\d+),\s*\.index = "([^"]+)"\s*\}', cpp_text)]
        return Steps(version, added, retyped, made, dropped)


def declared(name, declaration):
    """A column as a row of kAddedColumns declares it."""
    return read_layout('table T\n  %s %s\n' % (name, declaration))['T'].columns[0]


def same_but_type(before, now):
    return (before.identity, before.not_null, before.default) == (now.identity, now.not_null, now.default)


def missing_steps(before, now, steps, server=()):
    """What differs between two layouts (tables by upper-case name; the server's own tables and
    triggers, which the previous layout did not have) and has no upgrade step, one text each."""
    out = []
    added = {(t.upper(), c.upper()): (v, t, c, d) for v, t, c, d in steps.added}
    for o in server:
        if not steps.makes(o.name):
            out.append('%s %s: new, without its row in kAddedDeclarations (appserver/store/Upgrade.cpp)'
                       % ('trigger' if o.kind == 'trigger' else 'server table', o.name))
    for key, t in sorted(now.items()):
        old = before.get(key)
        if old is None:
            if not steps.makes(t.name):
                out.append('table %s: new, without its row in kAddedDeclarations (appserver/store/Upgrade.cpp)' % t.name)
            continue
        old_cols = {c.name.upper(): c for c in old.columns}
        new_cols = {c.name.upper(): c for c in t.columns}
        for c in old.columns:
            if c.name.upper() not in new_cols:
                out.append('%s.%s: gone from the description, and no upgrade step drops a column' % (t.name, c.name))
        kept = [c.name.upper() for c in t.columns if c.name.upper() in old_cols]
        if kept != [c.name.upper() for c in old.columns if c.name.upper() in new_cols]:
            out.append('%s: columns in another order than before, which no upgrade step makes' % t.name)
        seen_new = False
        for c in t.columns:
            name = c.name.upper()
            if name not in old_cols:
                seen_new = True
                step = added.get((key, name))
                if step is None:
                    out.append('%s.%s (%s): added, without its row in kAddedColumns (appserver/store/Upgrade.cpp)'
                               % (t.name, c.name, c.canonical()))
                elif declared(c.name, step[3]).canonical() != c.canonical():
                    out.append('%s.%s: the description declares "%s", its row in kAddedColumns "%s"'
                               % (t.name, c.name, c.canonical(), step[3]))
                continue
            if seen_new:
                out.append('%s.%s: added columns come after it, but an upgrade adds a column at the end: put them last'
                           % (t.name, c.name))
                seen_new = False
            o = old_cols[name]
            if o.canonical() == c.canonical():
                continue
            ok = False
            for column, type_before, type_now, to_text in steps.retyped:
                if column.upper() != name or o.type_text() != type_before or c.type_text() != type_now:
                    continue
                if same_but_type(o, c) or (to_text and o.not_null == c.not_null and o.default == '0' and c.default is None):
                    ok = True
            if not ok:
                out.append('%s.%s: was "%s", is "%s", without its row in kTypeChanges (appserver/store/Upgrade.cpp)'
                           % (t.name, c.name, o.canonical(), c.canonical()))
        if (old.primary or []) != (t.primary or []):
            out.append('%s: primary key changed, and no upgrade step changes keys' % t.name)
        if sorted(old.uniques) != sorted(t.uniques):
            out.append('%s: unique constraints changed, and no upgrade step changes them' % t.name)
        old_indexes = {i[0].upper(): i for i in old.indexes}
        new_indexes = {i[0].upper(): i for i in t.indexes}
        for name, i in sorted(new_indexes.items()):
            o = old_indexes.get(name)
            if o is None and not steps.makes(i[0]):
                out.append('%s.%s: a new index, without its row in kAddedDeclarations (appserver/store/Upgrade.cpp)'
                           % (t.name, i[0]))
            elif o is not None and o != i:
                out.append('%s.%s: the index changed, and no upgrade step changes an index: give it a new name' % (t.name, i[0]))
        for name, i in sorted(old_indexes.items()):
            if name not in new_indexes and not steps.drops(i[0]):
                out.append('%s.%s: an index gone from the description, without its row in kDroppedIndexes '
                           '(appserver/store/Upgrade.cpp)' % (t.name, i[0]))
    for key, t in sorted(before.items()):
        if key not in now:
            out.append('table %s: gone from the description, and no upgrade step drops a table' % t.name)
    names = [t.name for t in now.values()] + [i[0] for t in now.values() for i in t.indexes] + [o.name for o in server]
    for v, pattern in steps.made:
        if v < 1 or v > steps.version:
            out.append('%s: its step %d is not one of 1..kAccountSchemaVersion (%d)' % (pattern, v, steps.version))
        if not any(fnmatch.fnmatchcase(n, pattern) for n in names):
            out.append('%s: in kAddedDeclarations, names nothing of the description' % pattern)
    for v, pattern in steps.dropped:
        if v < 1 or v > steps.version:
            out.append('%s: its step %d is not one of 1..kAccountSchemaVersion (%d)' % (pattern, v, steps.version))
    for v, table, column, _ in steps.added:
        t = now.get(table.upper())
        if v < 1 or v > steps.version:
            out.append('%s.%s: its step %d is not one of 1..kAccountSchemaVersion (%d)' % (table, column, v, steps.version))
        if t is None or column.upper() not in [c.name.upper() for c in t.columns]:
            out.append('%s.%s: in kAddedColumns, not in the description' % (table, column))
    return out


# ------------------------------------------------------------------------------------------ the tests

class GeneratedScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.script = generate()
        cls.described = {t.name.upper(): t for t in account_schema.read_description(DESCRIPTION)}
        cls.tables, cls.others = account_schema.parse_script(cls.script)

    def test_holds_the_description_and_the_seed(self):
        self.assertEqual(sorted(self.tables), sorted(self.described))
        for key, t in self.described.items():
            s = self.tables[key]
            with self.subTest(table=t.name):
                self.assertEqual([c.canonical() for c in s.columns], [c.canonical() for c in t.columns])
                self.assertEqual((s.primary, sorted(s.uniques), sorted(s.indexes)), (t.primary, sorted(t.uniques), sorted(t.indexes)))
        seed = [' '.join(b.split()) for b in account_schema.batches(text_of(SEED))]
        self.assertEqual(self.others, seed)

    def test_every_batch_survives_the_client_joining_its_lines(self):
        # The client sends a batch as its lines joined by blanks and never sends text after the last GO.
        lines = [l.strip() for l in self.script.splitlines() if l.strip()]
        self.assertEqual(lines[-1], 'GO')
        self.assertFalse([l for l in lines if l.startswith('--') or l.startswith('/*')])
        joined = [' '.join(b.split()) for b in account_schema.batches(self.script)]
        indexes = sum(len(t.indexes) for t in self.described.values())
        self.assertEqual(len(joined), len(self.described) + indexes + len(self.others))

    def test_build_output_is_current(self):
        build = os.environ.get('BELQ_BUILD_DIR')
        path = os.path.join(build, 'bin', 'InitAccount.sql') if build else ''
        if not path or not os.path.exists(path):
            self.skipTest('no build output')
        self.assertEqual(text_of(path), self.script)


class Migration(unittest.TestCase):
    def test_every_change_from_the_previous_layout_has_its_upgrade_step(self):
        before = read_layout(text_of(BEFORE))
        now = read_layout(account_schema.canonical(generate()))
        steps = Steps.read(text_of(UPGRADE_CPP), text_of(UPGRADE_H))
        self.assertTrue(steps.added and steps.retyped and steps.made and steps.dropped, 'the steps of Upgrade.cpp were not found')
        missing = missing_steps(before, now, steps, account_schema.read_schema(DESCRIPTION)[1])
        self.assertFalse(missing, '\n' + '\n'.join(missing))

    def test_names_each_change_without_its_step(self):
        before = read_layout('table T\n  IDX int identity\n  NAME nvarchar(20)\n  TEL decimal(18,6) default 0\n'
                             '  primary key (IDX)\n  index IX_T_NAME (NAME)\n  index IX_T_OLD (TEL)\n')
        cpp = ('{.column = "TEL", .before = "decimal", .args = "18,6", .now = "nvarchar(30)", .toText = true},\n'
               '{.version = 7, .table = "T", .column = "QTY", .declaration = "decimal(18, 2) NULL", .fill = nullptr},\n'
               '{.version = 7, .name = "IX_*_Qty", .fill = nullptr},\n'
               '{.version = 7, .name = "Kept_*", .fill = fillKept},\n'
               '{.version = 7, .index = "IX_T_OLD"},\n')
        steps = Steps.read(cpp, 'constexpr int kAccountSchemaVersion = 7;')
        kept = account_schema.ServerObject('trigger', 'Kept_T', 'AFTER INSERT ON T BEGIN SELECT 1; END')
        other = account_schema.ServerObject('trigger', 'Other_T', 'AFTER DELETE ON T BEGIN SELECT 1; END')
        columns = '  IDX int identity\n  NAME nvarchar(20)\n  TEL nvarchar(30)\n  QTY decimal(18,2)\n'
        keys = '  primary key (IDX)\n  index IX_T_NAME (NAME)\n  index IX_T_Qty (QTY) where QTY <> 0\n'
        cases = [
            # the columns of T, its keys and indexes, other tables, the server's objects; what is missing
            (columns, keys, '', [kept], []),
            (columns + '  NOTE nvarchar(50)\n', keys, '', [kept],
             ['T.NOTE (NOTE nvarchar(50) null): added, without its row in kAddedColumns']),
            (columns.replace('(20)', '(40)'), keys, '', [kept],
             ['T.NAME: was "NAME nvarchar(20) null", is "NAME nvarchar(40) null", without its row in kTypeChanges']),
            (columns.replace('(18,2)', '(18,4)'), keys, '', [kept],
             ['T.QTY: the description declares "QTY decimal(18,4) null", its row in kAddedColumns "decimal(18, 2) NULL"']),
            ('  IDX int identity\n  QTY decimal(18,2)\n  NAME nvarchar(20)\n  TEL nvarchar(30)\n', keys, '', [kept],
             ['T.NAME: added columns come after it']),
            (columns, keys + '  index IX_T (NAME)\n', 'table U\n  IDX int\n', [kept],
             ['T.IX_T: a new index, without its row in kAddedDeclarations', 'table U: new, without its row in kAddedDeclarations']),
            (columns, keys.replace('(NAME)', '(NAME, IDX)'), '', [kept], ['T.IX_T_NAME: the index changed']),
            (columns, keys.replace('  index IX_T_NAME (NAME)\n', ''), '', [kept],
             ['T.IX_T_NAME: an index gone from the description, without its row in kDroppedIndexes']),
            (columns, keys, '', [kept, other], ['trigger Other_T: new, without its row in kAddedDeclarations']),
            (columns.replace('  QTY decimal(18,2)\n', ''), '  primary key (IDX)\n  index IX_T_NAME (NAME)\n', '', [],
             ['IX_*_Qty: in kAddedDeclarations, names nothing of the description',
              'Kept_*: in kAddedDeclarations, names nothing of the description', 'T.QTY: in kAddedColumns, not in the description']),
        ]
        for cols, indexes, more, server, expected in cases:
            description = 'table T\n' + cols + indexes + more
            with self.subTest(description=description, server=[o.name for o in server]):
                missing = missing_steps(before, read_layout(description), steps, server)
                self.assertEqual(len(missing), len(expected), missing)
                for text, want in zip(sorted(missing), sorted(expected)):
                    self.assertTrue(text.startswith(want), (text, want))
        late = Steps(6, steps.added, steps.retyped, steps.made, steps.dropped)
        self.assertEqual(sorted(missing_steps(before, read_layout('table T\n' + columns + keys), late, [kept])),
                         ['IX_*_Qty: its step 7 is not one of 1..kAccountSchemaVersion (6)',
                          'IX_T_OLD: its step 7 is not one of 1..kAccountSchemaVersion (6)',
                          'Kept_*: its step 7 is not one of 1..kAccountSchemaVersion (6)',
                          'T.QTY: its step 7 is not one of 1..kAccountSchemaVersion (6)'])


# The key kinds of the fixtures below (a description declares which columns hold which kind of key).
KEYS = 'scope keys partner TRADEUNITIDX TRADEUNIT\nscope keys warehouse STMIDX\nscope keys goods BEIM_GOODS.IDX GoodID\n'
# A warehouse grant table of the name given.
GRANT = 'table %s\n  IDX int identity\n  USERIDX int\n  STMIDX int\n  unique UX_%s (USERIDX, STMIDX)\n  scope grant warehouse USERIDX STMIDX\n'


class Description(unittest.TestCase):
    def read(self, text):
        return self.read_schema(text)[0]

    def read_schema(self, text):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False, encoding='utf-8') as f:
            f.write(text)
        try:
            return account_schema.read_schema(f.name)
        finally:
            os.unlink(f.name)

    def test_blocks_expand_in_place_and_render_like_the_script(self):
        t = self.read('block stamp\n  BUILDPSN nvarchar(50)\n  BUILDATE datetime\n'
                      'table T\n  IDX int identity\n  use stamp\n  NAME nvarchar(20) not null default \'\'\n'
                      '  primary key (IDX)\n  unique UX_T (NAME)\n  index IX_T (NAME, IDX)\n')[0]
        self.assertEqual([c.name for c in t.columns], ['IDX', 'BUILDPSN', 'BUILDATE', 'NAME'])
        sql = account_schema.render([t], '')
        self.assertEqual(sql, 'CREATE TABLE [dbo].[T] (\n'
                              ' [IDX] [int] IDENTITY (1, 1) NOT NULL ,\n'
                              ' [BUILDPSN] [nvarchar] (50) NULL ,\n'
                              ' [BUILDATE] [datetime] NULL ,\n'
                              " [NAME] [nvarchar] (20) NOT NULL DEFAULT ('') ,\n"
                              ' CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([IDX]) ,\n'
                              'CONSTRAINT [UX_T] UNIQUE ([NAME])\n'
                              ') ON [PRIMARY]\nGO\n'
                              'CREATE INDEX [IX_T] ON [dbo].[T]([NAME], [IDX]) ON [PRIMARY]\nGO\n')
        self.assertEqual(account_schema.canonical(sql).splitlines()[1:5],
                         ['  IDX int identity not null', '  BUILDPSN nvarchar(50) null', '  BUILDATE datetime null',
                          "  NAME nvarchar(20) not null default ''"])

    def test_block_indexes_and_the_servers_declarations(self):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False, encoding='utf-8') as f:
            f.write('block flagged\n  FLAG int\n  index IX_*_Flag (FLAG) where FLAG <> 0\n'
                    'table A\n  IDX int identity\n  use flagged\ntable B\n  use flagged\nscope values FLAG K: a flag and a count\n'
                    '# made by the server\nserver table S\n  (K INTEGER NOT NULL, PRIMARY KEY (K))\n  WITHOUT ROWID\n'
                    'server table X\n  USING fts5(NAME, tokenize=\'trigram\')\n'
                    '# kept by\ntrigger S_ins\n  AFTER INSERT ON A BEGIN\n    INSERT INTO S (K) VALUES ("#" || NEW.IDX);\n  END\n')
        try:
            tables, server = account_schema.read_schema(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual([t.indexes for t in tables], [[('IX_A_Flag', False, ['FLAG'], 'FLAG <> 0')], [('IX_B_Flag', False, ['FLAG'], 'FLAG <> 0')]])
        self.assertIn('CREATE INDEX [IX_B_Flag] ON [dbo].[B]([FLAG]) WHERE FLAG <> 0\nGO\n', account_schema.render(tables, ''))
        self.assertEqual(account_schema.declarations(tables, server).splitlines(), [
            '{.kind = "table", .name = "A", .sql = "CREATE TABLE [dbo].[A] (  [IDX] [int] IDENTITY (1, 1) NOT NULL ,  [FLAG] [int] NULL ) ON [PRIMARY]"},',
            '{.kind = "index", .name = "IX_A_Flag", .sql = "CREATE INDEX [IX_A_Flag] ON [dbo].[A]([FLAG]) WHERE FLAG <> 0"},',
            '{.kind = "table", .name = "B", .sql = "CREATE TABLE [dbo].[B] (  [FLAG] [int] NULL ) ON [PRIMARY]"},',
            '{.kind = "index", .name = "IX_B_Flag", .sql = "CREATE INDEX [IX_B_Flag] ON [dbo].[B]([FLAG]) WHERE FLAG <> 0"},',
            '{.kind = "server table", .name = "S", .sql = "CREATE TABLE S (K INTEGER NOT NULL, PRIMARY KEY (K)) WITHOUT ROWID"},',
            '{.kind = "server table", .name = "X", .sql = "CREATE VIRTUAL TABLE X USING fts5(NAME, tokenize=\'trigram\')"},',
            '{.kind = "trigger", .name = "S_ins", .sql = "CREATE TRIGGER S_ins AFTER INSERT ON A BEGIN INSERT INTO S (K) VALUES (\\"#\\" || NEW.IDX); END"},',
        ])

    def test_declared_keys_read(self):
        # Every key declared by its kind, the other integers values, the server table with keys derived.
        tables, server = self.read_schema(KEYS + 'table BEIM_GOODS\n  IDX int identity\n  GoodID int\n  SORTNO int\n  scope goods IDX\n'
                                          '  scope names GoodID\ntable T\n  A_ID int\n  STMIDX int\n  TRADEUNIT int\n  primary key (A_ID)\n'
                                          '  scope warehouse STMIDX\n  scope partner TRADEUNIT\nscope values SORTNO: an order\n'
                                          'server table Totals\n  (STMIDX INTEGER, N INTEGER)\nserver table Plain\n  (SORTNO INTEGER, NAME TEXT)\n'
                                          'scope derived Totals\n')
        self.assertEqual([t.name for t in tables], ['BEIM_GOODS', 'T'])
        self.assertEqual([o.name for o in server], ['Totals', 'Plain'])

    def test_what_posting_owns_reads(self):
        # A block's marks and its posted rows reach every table that uses it; a cost column may be the
        # posting's too, in either order of the marks.
        tables = self.read('block head\n  AUDIT bit not null default 0 posting\n  posting audited AUDIT: posted\n'
                           'table H\n  IDX int identity\n  use head\n  COST decimal(18,2) cost posting\n  NOTE nvarchar(20) free\n'
                           'table L\n  IDX int identity\n  MAINTABLEIDX int not null\n  PRICE decimal(18,2) posting cost\n  TEXT nvarchar(9) free\n'
                           '  scope lines H\n'
                           'table LOG\n  IDX int identity\n  posting table: the ledger\n'
                           'table STOCK\n  IDX int identity\n  QTY decimal(18,2) posting\n  LIMIT decimal(18,2)\n  posting rows: stock\n')
        self.assertEqual(account_schema.posting(tables).splitlines(), [
            '{"H", "AUDIT", "column"},', '{"H", "COST", "column"},', '{"H", "NOTE", "free"},', '{"H", "AUDIT", "audited"},',
            '{"L", "PRICE", "column"},', '{"L", "TEXT", "free"},',
            '{"LOG", "", "table"},', '{"STOCK", "", "rows"},', '{"STOCK", "QTY", "column"},'])
        self.assertEqual(account_schema.cost_columns(tables), '"H.COST",\n"L.PRICE",\n')
        self.assertEqual([c.name for c in tables[0].columns], ['IDX', 'AUDIT', 'COST', 'NOTE'])
        self.assertEqual([c.name for c in tables[1].columns if c.free], ['TEXT'])

    def test_mistakes_name_their_line(self):
        cases = [
            ('table T\n  use nothing\n', ':2: no block nothing'),
            ('table T\n  IDX int\n  NAME\n', ':3: cannot read: NAME'),
            ('column X int\n', ':1: expected "block", "table", "server table" or "trigger"'),
            ('trigger\n', ':1: expected "block", "table", "server table" or "trigger"'),
            ('table T\n  IDX int\n  index IX_*_A (IDX)\n', ':3: an index of a block names "*"'),
            ('trigger G\ntable T\n  IDX int\n', ':1: no statement for G'),
            ('table T\n  IDX int\n  index T (IDX)\n', 'the name T declared twice'),
            ('table T\n  IDX int\n  idx int\n', 'column idx twice in T'),
            # A key column that no scope line declares: a new table naming a partner, and one of a block.
            ('table T\n  IDX int identity\n  TRADEUNITIDX int\n  primary key (IDX)\n',
             'T.TRADEUNITIDX names a key that no scope line declares'),
            ('block b\n  GoodID int\ntable T\n  IDX int identity\n  use b\n', 'T.GoodID names a key that no scope line declares'),
            (KEYS + 'table T\n  IDX int identity\n  STMIDX int\n  scope warehouse STMIDX\n  OwnerID int\n',
             'T.OwnerID names a key that no scope line declares'),
            ('table T\n  IDX int identity\n  KINDIDX int\n  scope none KINDIDX\n', 'scope none names its columns and says why'),
            ('table T\n  IDX int identity\n  scope none KINDIDX: a kind\n', 'scope none names no column KINDIDX'),
            # A grant table carries its unique (user, key) index.
            (KEYS + 'table G\n  IDX int identity\n  USERIDX int\n  STMIDX int\n  primary key (IDX)\n  index IX_G (USERIDX, STMIDX)\n'
             '  scope none USERIDX: the user\n  scope grant warehouse USERIDX STMIDX\n', 'G: a grant table carries a unique index over (USERIDX, STMIDX)'),
            # The grant table a new item is granted in is declared: once for each kind that has grants.
            (KEYS + GRANT % ('G', 'G'), 'the warehouse grants (G) need one "scope made warehouse" line'),
            (KEYS + GRANT % ('G', 'G') + '  scope made warehouse\n' + GRANT % ('H', 'H') + '  scope made warehouse\n',
             'the warehouse grants (G, H) need one "scope made warehouse" line, on the table a new warehouse is granted in (found on G, H)'),
            (KEYS + GRANT % ('G', 'G') + '  scope made goods\n', 'G: scope made goods on a table that holds no grant of the kind'),
            # A column that names a row of a master no grant narrows names its table, keyed by IDX.
            ('table T\n  IDX int identity\n  DepartID int\n  scope refers BEIM_DEPARTMENT DepartID\n',
             'T: scope refers BEIM_DEPARTMENT: no table of that name keyed by IDX'),
            ('table D\n  IDX int identity\ntable T\n  IDX int identity\n  DepartName nvarchar(20)\n  scope refers D DepartName\n',
             'T: scope refers names DepartName, which holds no integer key'),
            (KEYS + 'table D\n  IDX int identity\ntable T\n  IDX int identity\n  STMIDX int\n  scope refers D STMIDX\n',
             'T: scope refers STMIDX: the column holds a warehouse key'),
            ('table D\n  IDX int identity\ntable T\n  IDX int identity\n  scope refers D\n', 'scope refers names a table and its columns'),
            # A key column inside a composite primary key is declared like any other.
            ('table T\n  KINDIDX int\n  SORTIDX int\n  primary key (KINDIDX, SORTIDX)\n  scope none KINDIDX: a kind\n',
             'T.SORTIDX names a key that no scope line declares'),
            # A key whatever its name: an integer column is a declared key or a value.
            ('table T\n  IDX int identity\n  TRADEUNIT int\n', 'T.TRADEUNIT is an integer column that no scope line declares'),
            (KEYS + 'table T\n  IDX int identity\n  TRADEUNIT int\n  scope none TRADEUNIT: the partner\n',
             'T.TRADEUNIT holds a partner key: declare it "scope partner TRADEUNIT"'),
            # The kind of key a column holds: a scope line of another kind, a grant of another kind, "none"
            # and a master's own IDX left undeclared.
            (KEYS + 'table T\n  IDX int identity\n  STMIDX int\n  scope partner STMIDX\n', 'T: scope partner STMIDX: the column holds a warehouse key'),
            (KEYS + 'table G\n  IDX int identity\n  USERIDX int\n  STMIDX int\n  unique UX_G (USERIDX, STMIDX)\n'
             '  scope grant goods USERIDX STMIDX\n', 'G: scope goods STMIDX: the column holds a warehouse key'),
            (KEYS + 'table T\n  IDX int identity\n  STMIDX int\n  scope none STMIDX: a store\n', 'T.STMIDX holds a warehouse key'),
            (KEYS + 'table T\n  IDX int identity\n  KINDIDX int\n  scope goods KINDIDX\n', 'T: scope goods KINDIDX: no "scope keys goods" line'),
            (KEYS + 'table BEIM_GOODS\n  IDX int identity\n', 'BEIM_GOODS.IDX holds a goods key'),
            (KEYS + 'scope keys partner GoodID\n', ':4: GoodID holds the key of two kinds'),
            # A server table carries no scope lines: one with a key or an integer that is no value is derived.
            (KEYS + 'server table S\n  (STMIDX INTEGER NOT NULL, QTY REAL, PRIMARY KEY (STMIDX)) WITHOUT ROWID\n',
             'server table S holds a warehouse key (STMIDX)'),
            (KEYS + 'server table X\n  USING fts5(GoodID, NAME, tokenize=\'trigram\')\n', 'server table X holds a goods key (GoodID)'),
            ('server table S\n  (SLOT INTEGER, NAME TEXT)\n', 'server table S holds the integer column SLOT'),
            # What the posting owns: a reason, a column that is there, no marks on a table that is all its own.
            ('table T\n  IDX int identity\n  posting table\n', ':3: a posting line says why'),
            ('table T\n  IDX int identity\n  posting everything: why\n', ':3: expected "posting table: why"'),
            ('table T\n  IDX int identity\n  posting audited AUDIT: posted\n', 'T: posting audited names no column AUDIT'),
            ('table T\n  IDX int identity\n  N decimal(18,2) posting\n  posting table: a ledger\n', 'T: every column of a "posting table" is the posting\'s'),
            # A free text: a text of a posted bill's header or lines that the posting does not own.
            ('table T\n  IDX int identity\n  AUDIT bit\n  N decimal(18,2) free\n  posting audited AUDIT: posted\n',
             'T.N: "free" marks a text the posting does not own'),
            ('table T\n  IDX int identity\n  AUDIT bit\n  N nvarchar(9) posting free\n  posting audited AUDIT: posted\n',
             'T.N: "free" marks a text the posting does not own'),
            ('table T\n  IDX int identity\n  N nvarchar(9) free\n', 'T.N: "free" on a table that holds no posted bill\'s rows'),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(SystemExit) as e:
                    self.read(text)
                self.assertIn(message, str(e.exception))


if __name__ == '__main__':
    unittest.main()
