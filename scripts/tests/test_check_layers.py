#!/usr/bin/env python3
"""The layer check finds what runs the wrong way in a small tree: one include at a time added to a tree
whose includes run one way, resolved as the compiler resolves them (the includer's folder first, then
the include folders)."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
import check_layers  # noqa: E402

# A tree whose includes run one way.
CLEAN = {
    'common/CMakeLists.txt': '',
    'common/Variant.h': '#pragma once\n',
    'appserver/CMakeLists.txt': '',
    'appserver/main.cpp': '#include "net/Server.h"\n#include "demo/Demo.h"\n',
    'appserver/demo/Demo.h': '#include "commands/Goods.h"\n',
    'appserver/net/Server.h': '#include "core/Command.h"\n#include "Tls.h"\n',
    'appserver/net/Tls.h': '#pragma once\n',
    'appserver/commands/Goods.h': '#include "query/Report.h"\n',
    'appserver/query/Report.h': '#include "posting/Posting.h"\n',
    'appserver/posting/Posting.h': '#include "core/Command.h"\n',
    'appserver/core/Command.h': '#include "store/Store.h"\n#include "Variant.h"\n',
    'appserver/store/Store.h': '#include "sql/Dialect.h"\n#include "CostColumns.inc"\n',
    'appserver/sql/Dialect.h': '#include "Variant.h"\n',
    'appserver/tests/Fixture.h': '#include "net/Server.h"\n',
    'toolkit/CMakeLists.txt': '',
    'toolkit/grid/CMakeLists.txt': '',
    'toolkit/grid/Grid.h': '#include "Variant.h"\n',
    'platform/CMakeLists.txt': '',
    'platform/AppClient.h': '#include "Grid.h"\n',
    'masterdata/CMakeLists.txt': '',
    'masterdata/MasterdataRegister.h': '#include "AppClient.h"\n',
    'masterdata/lists/Pickers.h': '#pragma once\n',
    'masterdata/goods/GoodsForm.h': '#include "lists/Pickers.h"\n',
    'trading/CMakeLists.txt': '',
    'trading/bills/SaleBill.cpp': '#include "MasterdataRegister.h"\n#include "lists/Pickers.h"\n#include "SaleBill.moc"\n',
    'testsupport/CMakeLists.txt': '',
    'testsupport/TestAppClient.h': '#include "AppClient.h"\n#include "store/Store.h"\n',
    'app/CMakeLists.txt': '',
    'app/main.cpp': '#include "MasterdataRegister.h"\n#include "AppClient.h"\n',
    'updater/CMakeLists.txt': '',
    'updater/Update.cpp': '#include "Grid.h"\n',
    'bench/b.cpp': '#include "net/Server.h"\n#include "AppClient.h"\n',
}


def check(extra):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {**CLEAN, **extra}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        return check_layers.problems_of(root)[0]


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(check({}), [])

    def test_each_wrong_include_is_named(self):
        cases = [
            # file, its text, what the problem says
            ('appserver/store/Bad.cpp', '#include "core/Command.h"\n', 'store includes core, a higher layer'),
            ('appserver/posting/Bad.cpp', '#include "query/Report.h"\n', 'posting includes query, a higher layer'),
            ('appserver/commands/Bad.cpp', '#include "net/Server.h"\n', 'commands includes net, a higher layer'),
            ('appserver/sql/Bad.cpp', '#include "../demo/Demo.h"\n', 'sql includes demo, a higher layer'),
            ('appserver/query/Report.cpp', '#include "Report.h"\n#include "Server.h"\n', 'names no file'),
            ('appserver/extra/New.cpp', '#include "core/Command.h"\n', 'do not name (appserver/extra/)'),
            ('appserver/store/Uses.cpp', '#include "tests/Fixture.h"\n', 'which only tests use'),
            ('appserver/core/Ui.h', '#include "platform/AppClient.h"\n', 'outside what the server stands on'),
            ('platform/Opener.cpp', '#include "MasterdataRegister.h"\n', 'platform includes masterdata, a higher layer'),
            ('toolkit/grid/Cell.cpp', '#include "AppClient.h"\n', 'toolkit includes platform, a higher layer'),
            ('trading/bills/Order.cpp', '#include "goods/GoodsForm.h"\n', 'trading reaches masterdata past its register header'),
            ('platform/Live.cpp', '#include "TestAppClient.h"\n', 'which only tests use'),
            ('updater/Ui.cpp', '#include "AppClient.h"\n', 'the updater includes platform/'),
            ('client/Stray.cpp', '#include "AppClient.h"\n', "the client's layers do not name (client/)"),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel=rel):
                problems = check({rel: text})
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(rel, problems[0])
                self.assertIn(expected, problems[0])

    def test_tests_and_bench_are_outside_the_rule(self):
        self.assertEqual(check({'appserver/tests/test_a.cpp': '#include "net/Server.h"\n#include "AppClient.h"\n',
                                'masterdata/goods/tests/tst_goods.cpp': '#include "TestAppClient.h"\n#include "SaleBill.cpp"\n'}), [])


if __name__ == '__main__':
    unittest.main()
