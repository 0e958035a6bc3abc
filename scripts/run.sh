#!/usr/bin/env bash
# Installs what Tessivar needs, builds it, makes an embedded SQLite vault with
# a first administrator when there is none yet, and starts Tessivar on it.
#   TESSIVAR_ADMIN / TESSIVAR_PASSWORD choose the administrator (default admin / admin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSIVAR_BUILD_DIR:-$root/build}"
bin="$build/bin"

"$root/scripts/install-deps.sh" --run
"$root/scripts/build.sh"

mkdir -p "$bin/Ini"
if [ ! -f "$bin/vault.db" ]; then
  # Quoted, with inner quotes doubled: a ";" in the folder would otherwise
  # end the value.
  vault="$bin/vault.db"
  "$bin/tessivar-admin" init "Provider=SQLite;Data Source=\"${vault//\"/\"\"}\"" \
    --admin "${TESSIVAR_ADMIN:-admin}" --password "${TESSIVAR_PASSWORD:-admin}" --call-name "Administrator" \
    --category "General" --category-level 9
fi
if [ ! -f "$bin/Ini/DB.ini" ]; then
  # A relative vault path is taken from the program's folder.
  printf '[DBIni]\nIniStr=Provider=SQLite;Data Source=vault.db\n' > "$bin/Ini/DB.ini"
  chmod 600 "$bin/Ini/DB.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tessivar is built, but this machine has no display to show it on."
  echo "To run it under a virtual display:  xvfb-run -a $bin/tessivar"
  exit 0
fi
exec "$bin/tessivar"
