#!/usr/bin/env python3
"""The account-set script written from data/AccountSchema.txt against the layout account sets were made
with before it (account_schema_before.txt, the canonical form of that script): the same tables, columns
in the same order, types, defaults, keys, indexes and seed batches, except the column types listed in
TYPE_CHANGES, which the server's upgrade (store/Upgrade.cpp) applies to older account sets too."""
import os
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

# column, declaration before, declaration now, how many tables had it
TYPE_CHANGES = [
    ('BUILDPSN', 'nvarchar(30) null', 'nvarchar(50) null', 46),
    ('BUILDPSN', 'nvarchar(20) null', 'nvarchar(50) null', 1),
    ('UPDATEPSN', 'nvarchar(30) null', 'nvarchar(50) null', 43),
    ('UPDATEPSN', 'nvarchar(20) null', 'nvarchar(50) null', 1),
    ('BILLNUMBER', 'nvarchar(100) null', 'nvarchar(50) null', 7),
    ('BillMan', 'nvarchar(100) null', 'nvarchar(50) null', 3),
    ('AuditMan', 'nvarchar(100) null', 'nvarchar(50) null', 1),
    ('CONTACTTELNUMBER', 'decimal(18,6) null default 0', 'nvarchar(30) null', 1),
]


def text_of(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def generate():
    return account_schema.render(account_schema.read_description(DESCRIPTION), text_of(SEED))


def with_changes(lines):
    """The lines of the earlier layout with the type changes applied, and how often each applied."""
    used = [0] * len(TYPE_CHANGES)
    out = []
    for line in lines:
        for i, (column, before, now, _) in enumerate(TYPE_CHANGES):
            if line == '  %s %s' % (column, before):
                line = '  %s %s' % (column, now)
                used[i] += 1
                break
        out.append(line)
    return out, used


class GeneratedScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.script = generate()
        cls.now = account_schema.canonical(cls.script).splitlines()
        cls.before = text_of(BEFORE).splitlines()

    def test_matches_the_earlier_layout_but_for_the_type_changes(self):
        expected, used = with_changes(self.before)
        for a, b in zip(expected, self.now):
            self.assertEqual(a, b)   # the first line that differs, not the whole dump
        self.assertEqual(len(expected), len(self.now))
        self.assertEqual(used, [n for *_, n in TYPE_CHANGES])

    def test_sizes(self):
        tables = [l for l in self.now if l.startswith('table ')]
        seed = [l for l in self.now if l.startswith('# batch ')]
        self.assertEqual((len(tables), len(seed)), (113, 99))

    def test_every_batch_survives_the_client_joining_its_lines(self):
        # The client sends a batch as its lines joined by blanks and never sends text after the last GO.
        lines = [l.strip() for l in self.script.splitlines() if l.strip()]
        self.assertEqual(lines[-1], 'GO')
        self.assertFalse([l for l in lines if l.startswith('--') or l.startswith('/*')])
        joined = [' '.join(b.split()) for b in account_schema.batches(self.script)]
        indexes = [l for l in self.now if l.startswith('  index ') or l.startswith('  unique index ')]
        self.assertEqual(len(joined), 113 + len(indexes) + 99)

    def test_build_output_is_current(self):
        build = os.environ.get('BELQ_BUILD_DIR')
        path = os.path.join(build, 'bin', 'InitAccount.sql') if build else ''
        if not path or not os.path.exists(path):
            self.skipTest('no build output')
        self.assertEqual(text_of(path), self.script)


class Description(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False, encoding='utf-8') as f:
            f.write(text)
        try:
            return account_schema.read_description(f.name)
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

    def test_mistakes_name_their_line(self):
        cases = [
            ('table T\n  use nothing\n', ':2: no block nothing'),
            ('table T\n  IDX int\n  NAME\n', ':3: cannot read: NAME'),
            ('column X int\n', ':1: expected "block" or "table"'),
            ('table T\n  IDX int\n  idx int\n', 'column idx twice in T'),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(SystemExit) as e:
                    self.read(text)
                self.assertIn(message, str(e.exception))


if __name__ == '__main__':
    unittest.main()
