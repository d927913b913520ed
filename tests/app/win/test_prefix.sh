#!/usr/bin/env bash
# Runs the app's Windows tests in a Wine prefix of their own inside the build folder: the
# tests change theme values of the current user, and the prefix maps "Segoe UI" to DejaVu
# Sans so that Vietnamese letters (ế, ệ) draw. The registry goes back to its first state
# before every run.
set -euo pipefail
exe=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
wine=${SLN_WINE:-/usr/lib/wine/wine64}
server=${SLN_WINESERVER:-$(dirname "$wine")/wineserver}
[[ -x "$server" ]] || server=wineserver

build=$(cd "$(dirname "$exe")" && pwd)
while [[ "$build" != "/" && ! -f "$build/CMakeCache.txt" ]]; do build=$(dirname "$build"); done
[[ "$build" == "/" ]] && { echo "test_prefix.sh: no build folder above $exe" >&2; exit 2; }
prefix="$build/tests/app/wineprefix"
baseline="$build/tests/app/wineprefix-registry"

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}

mkdir -p "$build/tests/app"
exec 9>"$build/tests/app/.wineprefix.lock"
flock 9

if [[ ! -f "$baseline/system.reg" ]]; then
  rm -rf "$prefix" "$baseline"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" "$wine" wineboot.exe -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" "$wine" reg.exe add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' \
    /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1 || true
  # The registry files are complete only once the server has exited.
  WINEPREFIX="$prefix" "$server" -w >/dev/null 2>&1 || true
  [[ -f "$prefix/system.reg" ]] || { echo "test_prefix.sh: could not make $prefix" >&2; exit 2; }
  mkdir -p "$baseline"
  cp "$prefix"/*.reg "$baseline/"
fi

WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
cp "$baseline"/*.reg "$prefix/"

export WINEPREFIX="$prefix"
status=0
"$root/tools/wine-run" "$exe" "$@" || status=$?
WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
exit "$status"
