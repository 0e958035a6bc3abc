#!/usr/bin/env bash
# Installs a build into a scratch root and checks what landed there: the file
# layout, the desktop entry and AppStream metadata, and that the installed
# program finds its report layouts and writes its options.
#   check-install.sh <build folder>            (cmake --install into a scratch prefix)
#   check-install.sh <build folder> --package  (builds the .deb and unpacks it with dpkg -x)
set -euo pipefail
build="$(cd "$1" && pwd)"
mode="${2:-}"
scratch="$(mktemp -d /tmp/tessivar-install.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

if [ "$mode" = "--package" ]; then
  (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null) || fail "cpack failed"
  deb="$(ls "$scratch"/deb/*.deb)"
  depends="$(dpkg-deb -f "$deb" Depends)"
  echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"
  echo "depends: $depends"
  # Computed from the programs' libraries, not only the hand-named ones.
  for library in libqt6widgets6 libqt6gui6 libqt6core6 libpq5 libsqlite3-0 libqpdf; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
  done
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort > "$scratch/files"
  dpkg -x "$deb" "$scratch/root"
  prefix="$scratch/root/usr"
  listed() { grep -qx "$1" "$scratch/files" || fail "the package does not hold $1"; }
else
  cmake --install "$build" --prefix "$scratch/root/usr" >/dev/null
  prefix="$scratch/root/usr"
  listed() { [ -e "$scratch/root$1" ] || fail "not installed: $1"; }
fi

expected=(
  /usr/bin/tessivar
  /usr/bin/tessivar-admin
  /usr/share/tessivar/Reports/History_Report.QR2
  /usr/share/applications/org.tessivar.Tessivar.desktop
  /usr/share/metainfo/org.tessivar.Tessivar.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/tessivar.svg
  /usr/share/icons/hicolor/48x48/apps/tessivar.png
  /usr/share/icons/hicolor/128x128/apps/tessivar.png
  /usr/share/icons/hicolor/256x256/apps/tessivar.png
  /usr/share/man/man1/tessivar.1
  /usr/share/man/man1/tessivar-admin.1
)
if [ -e "$build/bin/tessivar-compact" ]; then
  expected+=(/usr/bin/tessivar-compact /usr/share/applications/org.tessivar.TessivarCompact.desktop
             /usr/share/man/man1/tessivar-compact.1)
fi
for file in "${expected[@]}"; do listed "$file"; done

desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate refused a desktop entry"
appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.metainfo.xml >/dev/null \
  || fail "appstreamcli refused the metainfo"

# The installed program, headless, with a user of its own.
config="$scratch/config"
output="$(env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen "$prefix/bin/tessivar" --check-installation)" \
  || fail "the installed program failed its check"
grep -qx "Report layouts: $prefix/share/tessivar/Reports" <<<"$output" || fail "layouts not found where installed: $output"
echo "$output"
[ -f "$config/Tessivar/Ini/TessivarOptions.ini" ] || fail "the options were not written to $config/Tessivar/Ini"
[ ! -e "$prefix/bin/Ini" ] || fail "the installed program wrote beside itself"
"$prefix/bin/tessivar-admin" --version | grep -q "^tessivar-admin " || fail "tessivar-admin --version"
echo "check-install: all good"
