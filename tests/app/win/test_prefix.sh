#!/usr/bin/env bash
# Runs the app's Windows tests in a Wine prefix of their own inside the build folder: the
# tests change theme values of the current user, and the prefix maps "Segoe UI" to DejaVu
# Sans so that Vietnamese letters (ế, ệ) draw. The registry goes back to its first state
# before every run.
# Change the registry set-up below together with the baseline's name.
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
baseline="$build/tests/app/wineprefix-registry-1"

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}

mkdir -p "$build/tests/app"
exec 9>"$build/tests/app/.wineprefix.lock"
flock 9

if [[ ! -f "$baseline/system.reg" ]]; then
  rm -rf "$prefix" "$baseline"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" "$wine" wineboot.exe -i >/dev/null 2>&1 || true
  reg() { WINEPREFIX="$prefix" "$wine" reg.exe add "$@" /f >/dev/null 2>&1 || true; }
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans'
  # Menus in "Segoe UI" 9 pt as on Windows (a LOGFONTW), so they draw Vietnamese too.
  reg 'HKCU\Control Panel\Desktop\WindowMetrics' /v MenuFont /t REG_BINARY /d \
    f4ffffff0000000000000000000000009001000000000001000000005300650067006f006500200055004900$(printf '0%.0s' {1..96})
  # No window manager runs on Xvfb: unmanaged windows spare a 2 s wait on every hide.
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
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
