#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# its own folder (build-sanitized/ or $TESSIVAR_SANITIZED_BUILD_DIR), starts a
# throwaway PostgreSQL server, and runs the whole test suite; any sanitizer
# report fails the test that produced it. Prints how long each half took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_SANITIZED_BUILD_DIR:-$root/build-sanitized}"

"$root/scripts/install-deps.sh" --test
start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVAR_SANITIZE=ON -DTESSIVAR_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
built=$(date +%s)

pgdir="$(mktemp -d /tmp/tessivar-pg.XXXXXX)"
trap '"$root/scripts/pg-test-server.sh" stop "$pgdir" >/dev/null 2>&1 || true; rm -rf "$pgdir"' EXIT
TESSIVAR_TEST_PG="$("$root/scripts/pg-test-server.sh" start "$pgdir")"
export TESSIVAR_TEST_PG
export QT_QPA_PLATFORM=offscreen
# Qt and libpq keep some memory until exit on purpose; leaks are not what this
# run looks for, and their reports would drown the faults that matter.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

status=0
ctest --test-dir "$build" --output-on-failure --timeout 3600 "$@" || status=$?
done_at=$(date +%s)
echo "sanitized build: $((built - start)) s, tests: $((done_at - built)) s"
exit $status
