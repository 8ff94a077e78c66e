#!/usr/bin/env bash
# Installs what is missing, builds, checks the format of the C++ files (scripts/check_format.sh), and
# runs every test (offscreen). The server's test programs are built in two more folders and run against
# a server built the same way:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, the server tests and the decoder (label asan)
#   build-tsan  ThreadSanitizer, the tests of the writer queue and of clients at once (label tsan)
# The main build leaves out the server test programs of the asan label (-DBELQ_SERVER_TESTS=OFF): they run only there.
# (the sets, and which tests stay out of them and why: the end of appserver/tests/CMakeLists.txt).
# The sanitizer builds start once the main build is done and run while its tests run; each one's output
# goes to its log in build-asan/ or build-tsan/, shown when it fails. A report of any sanitizer, in a
# test program or in a server child it started, fails the run: the reports are written as files under
# <build>/sanitizer-reports/ and shown.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$here/scripts/setup.sh" "$here/build" -DBELQ_SERVER_TESTS=OFF
# The format of every C++ file (.clang-format); a file that differs fails the run at its end.
format=0
"$here/scripts/check_format.sh" || format=1

# sanitized <folder> <label> <cmake option> <command before ctest...>: builds the programs of the label
# (target appserver_<label>_tests) at -O1 with line tables, then runs them. The two builds run at once
# beside the main tests, each with as many jobs as there are cores.
sanitized() {
  local dir=$1 label=$2 option=$3
  shift 3
  local reports="$dir/sanitizer-reports"
  BELQ_TARGETS="appserver_${label}_tests" BELQ_JOBS=$jobs "$here/scripts/setup.sh" "$dir" "$option" -DBELQ_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" || return 1
  rm -rf "$reports" && mkdir -p "$reports"
  local status=0
  (cd "$dir" && "$@" ctest --output-on-failure -j "$jobs" -L "$label") || status=1
  if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports ($label):"
    cat "$reports"/*
    status=1
  fi
  return $status
}

asan_options="log_path=$here/build-asan/sanitizer-reports/asan"
lsan_options="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
ubsan_options="print_stacktrace=1:log_path=$here/build-asan/sanitizer-reports/ubsan"
# die_after_fork=0: the tests start their servers with QProcess, whose fork the sanitizer would otherwise
# take for one after which no thread may start (the child only sets its death signal and runs the server).
tsan_options="suppressions=$here/scripts/tsan.supp:die_after_fork=0:second_deadlock_stack=1:log_path=$here/build-tsan/sanitizer-reports/tsan"

mkdir -p "$here/build-asan" "$here/build-tsan"
(
  export ASAN_OPTIONS=$asan_options UBSAN_OPTIONS=$ubsan_options LSAN_OPTIONS=$lsan_options
  sanitized "$here/build-asan" asan -DBELQ_SANITIZE=ON env
) >"$here/build-asan/test.log" 2>&1 &
asan=$!
(
  export TSAN_OPTIONS=$tsan_options
  # With address-space randomisation on a kernel of many random bits, ThreadSanitizer cannot map its
  # shadow memory: its tests run with randomisation off (setarch -R, inherited by the server children).
  sanitized "$here/build-tsan" tsan -DBELQ_TSAN=ON setarch "$(uname -m)" -R
) >"$here/build-tsan/test.log" 2>&1 &
tsan=$!

status=$format
(cd "$here/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs") || status=1
for s in asan tsan; do
  pid=${!s}
  if wait "$pid"; then
    tail -n 3 "$here/build-$s/test.log"
  else
    echo "---- $s: failed; its log (build-$s/test.log):"
    cat "$here/build-$s/test.log"
    status=1
  fi
done
((status == 0)) && echo "All tests passed."
exit $status
