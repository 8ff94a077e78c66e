#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-5compat-dev libsqlite3-dev sqlite3
  libzip-dev zipcmp zipmerge ziptool libfreexl-dev libsodium-dev libssl-dev fonts-wqy-microhei python3 python3-pyftpdlib
  python3-xlwt xvfb xauth poppler-utils ccache lld qt6-translations-l10n clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
# BELQ_TARGETS limits the build to some targets (the sanitizer builds), BELQ_JOBS the jobs at once.
jobs=(${BELQ_JOBS:+-j "$BELQ_JOBS"})
if [ -n "${BELQ_TARGETS:-}" ]; then
  cmake --build "$build" "${jobs[@]}" --target ${BELQ_TARGETS}
else
  cmake --build "$build" "${jobs[@]}"
fi
