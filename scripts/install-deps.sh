#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tessivar
# need. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  zlib1g-dev libdeflate-dev libsqlite3-dev libpq-dev libqpdf-dev libdtl-dev libssl-dev
  fonts-crosextra-carlito fonts-liberation2
)
case "${1:-}" in
  --test) packages+=(postgresql xvfb xauth libpoppler-cpp-dev desktop-file-utils appstream dpkg-dev file) ;;
  --run) packages+=(xvfb xauth) ;;
  # scripts/bench.sh: its own PostgreSQL server, and git to compare with.
  --bench) packages+=(postgresql git) ;;
  # clang's libFuzzer and sanitizer runtimes, for scripts/fuzz.sh only.
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
