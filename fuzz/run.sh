#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 30), one after
# the other, under AddressSanitizer and UndefinedBehaviorSanitizer, and exits
# non-zero if any of them finds a crash, leak, hang (> 2 s) or an allocation over 256 MB;
# one process at a time (libFuzzer's default), so exit codes are exact; the
# reproducer is left in the build directory as crash-*/leak-*/timeout-*/oom-*.
set -euo pipefail

seconds="${1:-30}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AUSCULT_FUZZ_BUILD:-$root/build/fuzz}"
cd "$root"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAUSCULT_BUILD_FUZZERS=ON -DAUSCULT_BUILD_APP=OFF -DAUSCULT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

bash fuzz/make-seeds.sh "$build/seeds"

status=0
for name in Admission AUDoctor WAVEDoctor WAV64Doctor AIFFDoctor CAFDoctor RebuildReader Metadata; do
  seeds="$build/seeds/${name%Doctor}"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  log="$build/Fuzz$name.log"
  # malloc_limit_mb catches any single allocation over 256 MB; the process as a
  # whole also carries the sanitizers' shadow memory and quarantine, so its
  # own limit is wider.
  if (cd "$build" && ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}" "./fuzz/Fuzz$name" \
        -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=2 \
        -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1); then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "Fuzz$name: ok, $runs runs, $(ls "$corpus" | wc -l) in corpus"
  else
    status=1
    echo "Fuzz$name: FINDING (log: $log)"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 || true
  fi
done
exit "$status"
