#!/usr/bin/env bash
# Installs what the tests need, checks that every include keeps the layers,
# builds, starts a throwaway PostgreSQL server on a Unix socket, runs every
# test headless with ctest, and stops the server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh" --test
"$root/scripts/check-layers.sh"
"$root/scripts/build.sh"

pgdir="$(mktemp -d /tmp/tessivar-pg.XXXXXX)"
trap '"$root/scripts/pg-test-server.sh" stop "$pgdir" >/dev/null 2>&1 || true; rm -rf "$pgdir"' EXIT
TESSIVAR_TEST_PG="$("$root/scripts/pg-test-server.sh" start "$pgdir")"
export TESSIVAR_TEST_PG
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build" --output-on-failure --timeout 1800 "$@"
