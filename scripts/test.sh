#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test twice:
# as built for the sysop (build/), then built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), where any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
# Every sanitized program of the suite, the doors and dirscrubs the tests
# start included, stops at its first report (a leak too) and leaves the
# report here, so one in a process whose exit a test does not look at
# still fails the run.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:log_path=$reports/report"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/report"
status=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/*
  echo "sanitizer reports: $(find "$reports" -type f | wc -l) (above, from build-asan/)"
  status=1
fi
exit "$status"
