#!/usr/bin/env bash
# Installs what Tessivar needs, builds it, makes an embedded SQLite vault with
# a first administrator when there is none yet, and starts Tessivar on it.
#   TESSIVAR_ADMIN / TESSIVAR_PASSWORD choose the administrator (default admin / admin).
#   --compact (or TESSIVAR_PROGRAM=compact) starts Tessivar Compact instead, on
#   the same vault and Ini files.
set -euo pipefail
program=tessivar
for argument in "$@"; do
  case "$argument" in
    --compact) program=tessivar-compact ;;
    *) echo "run.sh: unknown argument \"$argument\"; the only one is --compact" >&2; exit 2 ;;
  esac
done
case "${TESSIVAR_PROGRAM:-}" in
  "" | full) ;;
  compact) program=tessivar-compact ;;
  *) echo "run.sh: TESSIVAR_PROGRAM is \"compact\" or \"full\", not \"$TESSIVAR_PROGRAM\"" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_BUILD_DIR:-$root/build}"
bin="$build/bin"

"$root/scripts/install-deps.sh" --run
"$root/scripts/build.sh"

mkdir -p "$bin/Ini"
if [ ! -f "$bin/vault.db" ]; then
  # tessivar-admin creates the vault file readable by its owner only.
  vault="$bin/vault.db"
  "$bin/tessivar-admin" init "Provider=SQLite;Data Source=\"${vault//\"/\"\"}\"" \
    --admin "${TESSIVAR_ADMIN:-admin}" --password "${TESSIVAR_PASSWORD:-admin}" --call-name "Administrator" \
    --category "General" --category-level 9
else
  echo "Using the existing vault $bin/vault.db and its users."
  if [ -n "${TESSIVAR_ADMIN:-}" ] || [ -n "${TESSIVAR_PASSWORD:-}" ]; then
    echo "TESSIVAR_ADMIN and TESSIVAR_PASSWORD are ignored: they only choose the administrator of a new vault."
  fi
  echo "To start afresh with a new vault (the documents in the old one are lost):"
  echo "  rm -f $bin/vault.db $bin/vault.db-wal $bin/vault.db-shm && bash $0"
fi
if [ ! -f "$bin/Ini/DB.ini" ]; then
  # A relative vault path is taken from the program's folder.
  printf '[DBIni]\nIniStr=Provider=SQLite;Data Source=vault.db\n' > "$bin/Ini/DB.ini"
  chmod 600 "$bin/Ini/DB.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tessivar is built, but this machine has no display to show it on."
  echo "To see and use it from another machine with a VNC viewer, start it as a VNC server:"
  echo "  QT_QPA_PLATFORM=vnc $bin/$program"
  echo "and connect the viewer to port 5900 of this machine (e.g. through: ssh -L 5900:localhost:5900 <this machine>)."
  exit 0
fi
exec "$bin/$program"
