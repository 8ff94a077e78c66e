#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen). Then builds the decoder tests
# once more with AddressSanitizer and UndefinedBehaviorSanitizer (with a sanitized AppServer taking
# hostile frames) and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$here/scripts/setup.sh" "$here/build"
(cd "$here/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

BELQ_TARGETS="common_wire AppServer appserver_server_tests" "$here/scripts/setup.sh" "$here/build-asan" -DBELQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
(cd "$here/build-asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" -L decoder)
echo "All tests passed."
