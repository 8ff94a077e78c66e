#!/usr/bin/env bash
# Fails, naming each file, when a C++ file of the tree does not follow .clang-format (clang-format 14,
# the version setup.sh installs). To format a file: clang-format -i <file>.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
version=$(clang-format --version 2>/dev/null | grep -oE 'version [0-9]+' | cut -d' ' -f2 || true)
if [ "$version" != 14 ]; then
  echo "check_format: clang-format 14 is needed (found: ${version:-none})"
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'; }
else
  list() { find . \( -path ./build -o -path './build-*' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi
# Without --Werror a file that differs is a warning and clang-format ends well; any failure is its own.
out=$(list | xargs -0 -r -P "$(nproc 2>/dev/null || echo 2)" -n 32 clang-format --dry-run 2>&1) || {
  echo "check_format: clang-format failed:"
  echo "$out" | tail -n 20
  exit 1
}
bad=$(echo "$out" | grep -oE '^[^ :]+\.(cpp|h):[0-9]+:' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted by .clang-format (clang-format -i <file>):"
  echo "$bad"
  exit 1
fi
echo "Format: every C++ file follows .clang-format."
