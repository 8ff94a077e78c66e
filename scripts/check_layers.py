#!/usr/bin/env python3
"""Checks that includes run one way.

The server (appserver/), from the top down:
    main.cpp -> demo/ -> net/ -> commands/ -> query/ -> posting/ -> core/ -> store/ -> sql/
A file may include its own folder and the folders below it, and outside the server only common/ and
pinyin/. Its tests (appserver/tests/) are outside the rule; nothing else may include them.

The client, from the top down:
    app/ -> business folders -> platform/ -> toolkit/ -> common/, pinyin/
The business folders (masterdata, trading, warehouse, money, reports, admin) reach each other only
through their register headers (*Register.h) and the shared pickers named in SHARED_BUSINESS_HEADERS;
updater/ stands on toolkit/ and common/ alone. Tests (any tests/ folder), the test support
(testsupport/) and bench/ are outside the rule; nothing else may include them.

Each `#include "..."` is resolved as the compiler does: the including file's folder first, then the
include folders of the targets (the server's: appserver/, common/ and the project root; the client's:
every folder with a CMakeLists.txt, and the project root). Prints each include that runs the wrong way,
and each file or include in a folder the rule does not know; exits 1 when there is any.

    check_layers.py [SOURCE_DIR]
"""

import os
import re
import sys

SERVER_LAYERS = ["main", "demo", "net", "commands", "query", "posting", "core", "store", "sql"]
SERVER_BELOW = {"common", "pinyin"}   # outside the server, what it may include

BUSINESS = {"masterdata", "trading", "warehouse", "money", "reports", "admin"}
# Client folders by floor: a file may include its own floor and the floors below.
CLIENT_FLOOR = {"common": 0, "pinyin": 0, "toolkit": 1, "platform": 2, "app": 4}
for b in BUSINESS:
    CLIENT_FLOOR[b] = 3
UPDATER_REACHES = {"updater", "toolkit", "common"}
# Headers of one business folder that the others may include besides the register headers: the
# pickers of the master lists and of the partners, which the bills and the report conditions open.
SHARED_BUSINESS_HEADERS = {"masterdata/lists/Pickers.h", "masterdata/partners/Partners.h"}
TEST_ONLY = {"testsupport", "bench"}

# Files the build writes; they are not in the source tree.
GENERATED = {"CostColumns.inc", "AccountColumns.inc", "AccountObjects.inc", "ScopeTables.inc", "PostingOwned.inc"}
GENERATED_PATTERNS = [re.compile(r"^moc_.*\.cpp$"), re.compile(r".*\.moc$"), re.compile(r"^ui_.*\.h$")]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".inc")
SKIPPED_DIRS = {"build", ".git", "Testing", "data", "docs", "scripts"}


def is_test(rel):
    parts = rel.split("/")
    return "tests" in parts[:-1] or parts[0] in TEST_ONLY


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        top = rel_dir.split(os.sep)[0]
        if top in SKIPPED_DIRS or top.startswith("build"):
            dirnames[:] = []
            continue
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")


def include_roots(root):
    """The client's include folders: every folder holding a CMakeLists.txt, and the project root."""
    roots = [""]
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        top = rel_dir.split("/")[0]
        if rel_dir != "." and (top in SKIPPED_DIRS or top.startswith("build") or top.startswith(".")):
            dirnames[:] = []
            continue
        if "CMakeLists.txt" in filenames and rel_dir != "." and "tests" not in rel_dir.split("/"):
            roots.append(rel_dir)
    return roots


def resolve(root, includer, name, roots):
    """The file (relative to root) that `#include "name"` in `includer` reads, or None."""
    here = os.path.dirname(includer)
    for base in [here] + roots:
        cand = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not cand.startswith("..") and os.path.isfile(os.path.join(root, cand)):
            return cand
    return None


def server_layer(rel):
    parts = rel.split("/")
    if parts[0] != "appserver":
        return None
    if len(parts) == 2:
        return "main"
    return parts[1]


def check_server(root, rel, text, problems):
    layer = server_layer(rel)
    if layer not in SERVER_LAYERS:
        problems.append(f"{rel}: in a folder the server's layers do not name (appserver/{layer}/)")
        return
    roots = ["appserver", "common", ""]
    for name in INCLUDE.findall(text):
        target = resolve(root, rel, name, roots)
        if target is None:
            if os.path.basename(name) not in GENERATED:
                problems.append(f'{rel}: #include "{name}" names no file of the tree')
            continue
        top = target.split("/")[0]
        if top != "appserver":
            if top not in SERVER_BELOW or is_test(target):
                problems.append(f'{rel}: #include "{name}" reaches {top}/, outside what the server stands on')
            continue
        to = server_layer(target)
        if is_test(target):
            problems.append(f'{rel}: #include "{name}" reaches {target}, which only tests use')
        elif to not in SERVER_LAYERS:
            problems.append(f'{rel}: #include "{name}" reaches appserver/{to}/, which is no layer of the server')
        elif SERVER_LAYERS.index(to) < SERVER_LAYERS.index(layer):
            problems.append(f'{rel}: #include "{name}": {layer} includes {to}, a higher layer')


def check_client(root, rel, text, roots, problems):
    top = rel.split("/")[0]
    if top == "updater":
        for name in INCLUDE.findall(text):
            target = resolve(root, rel, name, roots)
            if target is None:
                continue
            to = target.split("/")[0]
            if to not in UPDATER_REACHES:
                problems.append(f'{rel}: #include "{name}": the updater includes {to}/')
        return
    if top not in CLIENT_FLOOR:
        problems.append(f"{rel}: in a folder the client's layers do not name ({top}/)")
        return
    floor = CLIENT_FLOOR[top]
    for name in INCLUDE.findall(text):
        base = os.path.basename(name)
        target = resolve(root, rel, name, roots)
        if target is None:
            if base not in GENERATED and not any(p.match(base) for p in GENERATED_PATTERNS):
                problems.append(f'{rel}: #include "{name}" names no file of the tree')
            continue
        to = target.split("/")[0]
        if to == top:
            continue
        if to in TEST_ONLY or is_test(target):
            problems.append(f'{rel}: #include "{name}" reaches {target}, which only tests use')
        elif to not in CLIENT_FLOOR:
            problems.append(f'{rel}: #include "{name}" reaches {to}/, which is no layer of the client')
        elif CLIENT_FLOOR[to] > floor:
            problems.append(f'{rel}: #include "{name}": {top} includes {to}, a higher layer')
        elif (top in BUSINESS and to in BUSINESS and not os.path.basename(target).endswith("Register.h")
              and target not in SHARED_BUSINESS_HEADERS):
            problems.append(f'{rel}: #include "{name}": {top} reaches {to} past its register header')


def problems_of(root):
    """The includes and files of the tree at `root` that break the rule, and how many files were read."""
    roots = include_roots(root)
    problems = []
    count = 0
    for rel in sources(root):
        if is_test(rel):
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        count += 1
        if rel.startswith("appserver/"):
            check_server(root, rel, text, problems)
        elif "/" in rel:
            check_client(root, rel, text, roots, problems)
    return problems, count


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems, count = problems_of(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} includes or files break the one-way rule ({count} files read)")
        return 1
    print(f"the includes of {count} files run one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
