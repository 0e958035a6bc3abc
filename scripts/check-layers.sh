#!/usr/bin/env bash
# Fails when a file under src/ or bench/ includes a layer it must not: a
# higher one, or a sibling it does not link. The allowed graph below is the
# CMake link graph (README, "Layout"); change both together.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# What each library's own code may include, besides itself.
declare -A allowed=(
  [compact]=""
  [platform]=""
  [data]="platform"
  [settings]="platform"
  [documents/codec]="platform"
  [documents/operations]="documents/codec data platform"
  [widgets]="platform"
  [documents/windows]="documents/operations documents/codec settings widgets data platform"
  [reports/engine]="data platform"
  [reports/preview]="reports/engine widgets platform"
  [reports]="reports/engine reports/preview settings widgets data platform"
  [admin/operations]="data platform"
  [admin]="admin/operations settings widgets data platform"
  [shell]="documents/windows documents/operations reports reports/engine admin settings widgets data platform"
  [apps]="shell admin/operations documents/operations data platform"
  # Shared test plumbing: fresh vaults, and the operations' vault fixture.
  [data/testing]="data platform"
  [documents/operations/tests]="documents/operations documents/codec data/testing data platform"
)
# The edition and its differences sit below everything: any layer may ask.
for module in "${!allowed[@]}"; do
  [[ "$module" == compact ]] || allowed[$module]+=" compact"
done
# Tests and benchmarks may also use the test plumbing; those of the window
# layers drive the whole program, as a user would.
testing="data/testing documents/operations/tests"
program="shell documents/windows documents/operations reports reports/engine reports/preview admin admin/operations settings widgets"

# The longest library folder that path starts with (modules are listed
# longest first), or nothing.
modules=$(printf '%s\n' "${!allowed[@]}" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)
moduleOf() {
  local path="$1" module
  for module in $modules; do
    if [[ "$path" == "$module/"* ]]; then
      echo "$module"
      return
    fi
  done
}

failures=0
while IFS= read -r file; do
  relative="${file#src/}"
  if [[ "$file" == bench/* ]]; then
    owner="bench"
    may="documents/codec data platform compact $testing"
  else
    owner=$(moduleOf "$relative")
    if [[ -z "$owner" ]]; then
      echo "check-layers: $file is in no known layer; add its folder to scripts/check-layers.sh" >&2
      failures=$((failures + 1))
      continue
    fi
    may="${allowed[$owner]}"
    if [[ "$relative" =~ /(tests|bench)/ ]]; then
      may="$may $testing"
      case " ${allowed[shell]} shell " in *" $owner "*) may="$may $program" ;; esac
    fi
  fi
  while IFS= read -r included; do
    [[ "$included" == */* ]] || continue # beside the including file
    target=$(moduleOf "$included")
    [[ -n "$target" ]] || continue       # not ours
    [[ "$target" == "$owner" ]] && continue
    if [[ " $may " != *" $target "* ]]; then
      echo "check-layers: $file includes \"$included\" ($target), which $owner may not use" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((failures > 0)); then
  echo "check-layers: $failures include(s) break the layers" >&2
  exit 1
fi
echo "check-layers: every include keeps the layers"
