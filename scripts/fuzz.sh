#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $TESSIVAR_FUZZ_BUILD_DIR) and
# runs each for a while in one process (one core), keeping its corpus
# between runs.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Targets: container ini_file connection_string dataset_filter report_layout
# (all when none is named). A crash leaves its input in build-fuzz/artifacts/;
# once fixed, copy it to fuzz/regressions/<target>/ so that the test command
# replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-300}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(container ini_file connection_string dataset_filter report_layout)

"$root/scripts/install-deps.sh" --fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVAR_FUZZ=ON -DTESSIVAR_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  seeds="$root/fuzz/seeds/$target"
  [ -d "$seeds" ] || seeds=""
  echo "== $target: $seconds s"
  log="$build/$target.log"
  if ! nice "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
      -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" $seeds >"$log" 2>&1; then
    status=1
    echo "   FOUND A FAULT; see $log and $artifacts"
  fi
  # The last status line and the final figures.
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
done
exit $status
