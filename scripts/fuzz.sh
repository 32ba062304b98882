#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ (installing what is
# missing), then runs each for SECONDS (default 20) from its seeds in
# fuzz/corpus/<target>/. Prints each target's executions and findings and
# fails on a finding; the input that found it is kept in
# build-fuzz/findings/<target>/, and the target run on that file alone
# shows it again.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

bash scripts/build.sh --fuzz
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

export UBSAN_OPTIONS=print_stacktrace=1
passed=0 failed=0
for program in build-fuzz/fuzz/*_fuzz; do
  target=$(basename "$program" _fuzz)
  # Absolute, since a whole visit runs in a scratch directory of its own
  # when the finding is written.
  corpus=$PWD/build-fuzz/corpus/$target findings=$PWD/build-fuzz/findings/$target
  log=build-fuzz/$target.log
  mkdir -p "$corpus" && rm -rf "$findings" && mkdir -p "$findings"
  status=0
  # Long enough for a whole visit with its files; libFuzzer would keep the
  # inputs near the size of the largest seed.
  "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -max_len=4096 \
    -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz $target: ${executions:-?} executions in ${seconds} s, $found findings"
  if [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    grep -E -A40 '^==[0-9]+==|fuzz check failed|runtime error' "$log" | head -80 || tail -40 "$log"
    echo "(the whole run: $log; the input: $findings/)"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
