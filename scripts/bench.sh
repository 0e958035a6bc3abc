#!/usr/bin/env bash
# Builds the benchmarks, builds a corpus from this machine's files, and
# prints one table: a whole-corpus add and export in Tessivar on SQLite and
# on PostgreSQL (a throwaway server of its own, with the test settings and
# durable), beside cp, git and the original writer (zlib level 9, one
# thread, SQLite, one transaction); one check-out's database work on a large
# vault; and, unless --no-large, the large-file runs with peak memory.
#
#   scripts/bench.sh [--size MB] [--corpus DIR] [--no-large] [--small-vault]
#
#   --size        the corpus's size in MB (default 500)
#   --corpus      keep the corpus in DIR and reuse it when it is there
#   --no-large    leave out the large-file runs (operations_bench)
#   --small-vault the check-out on 10,000 documents and 100,000 log rows
#                 instead of 100,000 and 1,000,000 (a quicker run)
#
# Not part of the test command; it takes minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_BUILD_DIR:-$root/build}"
size_mb=500
corpus=""
large=1
vault_size=(100000 1000000 2000)
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size_mb="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --no-large) large=0; shift ;;
    --small-vault) vault_size=(10000 100000 500); shift ;;
    *) echo "usage: $0 [--size MB] [--corpus DIR] [--no-large] [--small-vault]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh" --bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DTESSIVAR_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target corpus_bench checkout_bench operations_bench >/dev/null
bin="$build/bin"

work="$(mktemp -d /tmp/tessivar-bench.XXXXXX)"
pgdir="$(mktemp -d /tmp/tessivar-bench-pg.XXXXXX)"
cleanup() {
  "$root/scripts/pg-test-server.sh" stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$work" "$pgdir"
}
trap cleanup EXIT

# --- The corpus ---------------------------------------------------------------
# Copies files from a folder, in the order find lists them, as long as they
# fit in the share of the corpus given in MB.
take_files() { # from, to, MB
  local from="$1" to="$2" budget=$(( $3 * 1024 * 1024 ))
  mkdir -p "$to"
  { find "$from" -type f -readable -size -64M -printf '%s\t%P\n' 2>/dev/null || true; } |
    awk -F'\t' -v budget="$budget" '{ if (total + $1 > budget) next; total += $1; print $2 }' |
    (cd "$from" && xargs -d '\n' cp --parents -t "$to" 2>/dev/null || true)
}
build_corpus() {
  local dir="$1" mb="$2"
  echo "Building a corpus of about $mb MB in $dir ..."
  take_files /usr/share/doc "$dir/doc" $(( mb * 15 / 100 ))
  take_files /usr/include "$dir/include" $(( mb * 20 / 100 ))
  take_files /usr/lib/x86_64-linux-gnu "$dir/lib" $(( mb * 25 / 100 ))
  # A log of real text lines, reshuffled: the documentation's text, again
  # and again, in another order each time.
  local lines="$work/lines.txt"
  { find /usr/share/doc -type f \( -name '*.gz' -exec zcat -f {} + -o -name '*' -exec cat {} + \) 2>/dev/null || true; } |
    LC_ALL=C grep -a -v $'\x00' | head -c $(( 64 * 1024 * 1024 )) > "$lines" || true
  [ -s "$lines" ] || { find /usr/include -type f -name '*.h' -exec cat {} + 2>/dev/null || true; } |
    head -c $(( 64 * 1024 * 1024 )) > "$lines"
  local log_bytes=$(( mb * 25 / 100 * 1024 * 1024 ))
  mkdir -p "$dir/log"
  while [ "$(stat -c %s "$dir/log/server.log" 2>/dev/null || echo 0)" -lt "$log_bytes" ]; do
    shuf "$lines" >> "$dir/log/server.log"
  done
  truncate -s "$log_bytes" "$dir/log/server.log"
  mkdir -p "$dir/random"
  head -c $(( mb * 15 / 100 * 1024 * 1024 )) /dev/urandom > "$dir/random/random.bin"
  echo "$mb" > "$dir/.complete"
}
if [ -z "$corpus" ]; then
  corpus="$work/corpus"
fi
# A corpus left half-built by an interrupted run is built again.
if [ ! -f "$corpus/.complete" ]; then
  rm -rf "$corpus"
  build_corpus "$corpus" "$size_mb"
fi
files=$(find "$corpus" -type f | wc -l)
mb=$(du -sm --apparent-size "$corpus" | cut -f1)
echo "Corpus: $files files, $mb MB in $corpus"

# --- The server ---------------------------------------------------------------
TESSIVAR_TEST_PG="$("$root/scripts/pg-test-server.sh" start "$pgdir")"
export TESSIVAR_TEST_PG
socket="$(sed -n 's/.*Data Source=\([^;]*\);.*/\1/p' <<<"$TESSIVAR_TEST_PG")"
port="$(sed -n 's/.*Port=\([0-9]*\);.*/\1/p' <<<"$TESSIVAR_TEST_PG")"
server_sql() { psql -h "$socket" -p "$port" -U postgres -d postgres -X -q -t -c "$1" >/dev/null; }
durable() { # on|off
  if [ "$1" = on ]; then
    server_sql "ALTER SYSTEM SET fsync = on"
    server_sql "ALTER SYSTEM SET synchronous_commit = on"
    server_sql "ALTER SYSTEM SET full_page_writes = on"
  else
    server_sql "ALTER SYSTEM RESET ALL"
  fi
  server_sql "SELECT pg_reload_conf()"
}

# --- The runs -------------------------------------------------------------------
declare -A seconds peak stall
now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
field() { awk -v k="$1" '$1 == k { print $2 }'; }

run_program() { # key, program arguments...
  local key="$1"; shift
  local out
  out="$("$@")"
  seconds[$key]="$(field seconds <<<"$out")"
  peak[$key]="$(field peak_mb <<<"$out")"
  stall[$key]="$(field stall_ms <<<"$out")"
  echo "  $key: ${seconds[$key]} s" >&2
}

echo "Running (load average at start: $(cut -d' ' -f1-3 /proc/loadavg)) ..."
# Files in the page cache for every contestant alike.
find "$corpus" -type f -exec cat {} + >/dev/null 2>&1 || true

t=$(now); cp -r "$corpus" "$work/copy"; seconds[cp]=$(elapsed "$t"); rm -rf "$work/copy"
echo "  cp: ${seconds[cp]} s" >&2
gitdir="$work/git.git"
t=$(now)
git --git-dir="$gitdir" --work-tree="$corpus" init -q
git --git-dir="$gitdir" --work-tree="$corpus" add -A
git --git-dir="$gitdir" --work-tree="$corpus" -c user.name=bench -c user.email=bench@localhost commit -q -m corpus
seconds[git_add]=$(elapsed "$t")
echo "  git add + commit: ${seconds[git_add]} s" >&2
t=$(now); git --git-dir="$gitdir" worktree add -q "$work/worktree" HEAD; seconds[git_worktree]=$(elapsed "$t")
echo "  git worktree add: ${seconds[git_worktree]} s" >&2
rm -rf "$work/worktree" "$gitdir"

run_program original "$bin/corpus_bench" original sqlite "$corpus"
run_program add_sqlite "$bin/corpus_bench" add sqlite "$corpus"
run_program add_pg "$bin/corpus_bench" add postgresql "$corpus"
run_program export_sqlite "$bin/corpus_bench" export sqlite "$corpus"
run_program export_pg "$bin/corpus_bench" export postgresql "$corpus"
checkout_fast="$("$bin/checkout_bench" "${vault_size[@]}")"
durable on
run_program add_pg_durable "$bin/corpus_bench" add postgresql "$corpus"
run_program export_pg_durable "$bin/corpus_bench" export postgresql "$corpus"
checkout_durable="$("$bin/checkout_bench" "${vault_size[@]}" | grep '^postgresql' || true)"
durable off

# --- The table ------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
echo
echo "Whole corpus: $files files, $mb MB; 2 cores; PostgreSQL on a local socket."
printf '%-58s %9s %9s %10s %10s %10s\n' "" "seconds" "peak MB" "/original" "/git" "stall ms"
row() { # title, key
  printf '%-58s %9s %9s %10s %10s %10s\n' "$1" "${seconds[$2]}" "${peak[$2]:--}" \
    "$(ratio "${seconds[$2]}" "${seconds[original]}")" "$(ratio "${seconds[$2]}" "${seconds[git_add]}")" \
    "${stall[$2]:--}"
}
row "cp -r" cp
row "git init + add + commit" git_add
row "original writer (zlib 9, one thread, SQLite, one trans.)" original
row "Tessivar add, one batch, SQLite" add_sqlite
row "Tessivar add, one batch, PostgreSQL (test settings)" add_pg
row "Tessivar add, one batch, PostgreSQL (durable)" add_pg_durable
printf '%-58s %9s %9s %10s %10s\n' "" "seconds" "peak MB" "/worktree" "stall ms"
row2() {
  printf '%-58s %9s %9s %10s %10s\n' "$1" "${seconds[$2]}" "${peak[$2]:--}" \
    "$(ratio "${seconds[$2]}" "${seconds[git_worktree]}")" "${stall[$2]:--}"
}
row2 "git worktree add" git_worktree
row2 "Tessivar export of every document, SQLite" export_sqlite
row2 "Tessivar export of every document, PostgreSQL (test)" export_pg
row2 "Tessivar export of every document, PostgreSQL (durable)" export_pg_durable
echo
echo "$checkout_fast" | sed 's/^/  /'
[ -z "$checkout_durable" ] || echo "  $checkout_durable"
if [ "$large" = 1 ]; then
  echo
  "$bin/operations_bench" | sed 's/^/  /'
fi
