#!/usr/bin/env bash
# Installs what the build and the tests need (Debian, as root) and builds
# tessaly, dirscrub and tscheck into build/. The tests render the manual
# pages (man-db, groff-base), make the Debian package (dpkg-dev) and check
# it with lintian. With --fuzz it also installs clang and its libFuzzer
# run-time, which scripts/fuzz.sh builds the fuzz targets with.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libncurses-dev libtelnet-dev libphonenumber-dev
          python3 python3-serial python3-pyte tmux man-db groff-base dpkg-dev binutils
          lintian)
if [ "${1:-}" = --fuzz ]; then packages+=(clang libclang-rt-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
