#!/usr/bin/env python3
"""The base print styles of data/AccountSeed.sql are what data/Reports/make_print_styles.py makes of the
bill catalogue and the schema description: a bill type's caption, line table or print group changed in
the catalogue without the seed (or the other way round) fails here."""
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')


class PrintStyles(unittest.TestCase):
    def test_seed_block_is_the_generated_one(self):
        made = subprocess.run([sys.executable, os.path.join(ROOT, 'data', 'Reports', 'make_print_styles.py')],
                              check=True, capture_output=True, text=True, encoding='utf-8').stdout
        with open(os.path.join(ROOT, 'data', 'AccountSeed.sql'), encoding='utf-8') as f:
            seed = f.read()
        block = re.search(r'^SET IDENTITY_INSERT \[dbo\]\.\[Report\] ON\n.*?^GO\n', seed, re.S | re.M)
        self.assertIsNotNone(block, 'no print style block in the seed')
        self.assertEqual(block.group(0).splitlines(), made.splitlines())
        # One style per goods bill type and per money bill with lines printed.
        self.assertEqual(made.count('INSERT INTO [dbo].[Report]'), 20)


if __name__ == '__main__':
    unittest.main()
