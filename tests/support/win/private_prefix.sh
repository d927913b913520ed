#!/usr/bin/env bash
# Runs a Windows test program in a Wine prefix of its own inside the build folder,
# tests/<name>/wineprefix, for suites that change machine-wide COM classes or the
# current user's theme values and must never touch the shared test prefix. The
# prefix is made once per build folder and its registry is put back to that first
# state before every run. It maps "Segoe UI" to DejaVu Sans so Vietnamese letters
# (ế, ệ) draw, and leaves windows unmanaged (no window manager runs on Xvfb).
# Usage: private_prefix.sh NAME EXE [ARGS...]
# Change the registry set-up below together with the baseline's name.
set -euo pipefail
name=$1; shift
exe=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
wine=${SLN_WINE:-/usr/lib/wine/wine64}
server=${SLN_WINESERVER:-$(dirname "$wine")/wineserver}
[[ -x "$server" ]] || server=wineserver

build=$(cd "$(dirname "$exe")" && pwd)
while [[ "$build" != "/" && ! -f "$build/CMakeCache.txt" ]]; do build=$(dirname "$build"); done
[[ "$build" == "/" ]] && { echo "private_prefix.sh: no build folder above $exe" >&2; exit 2; }
prefix="$build/tests/$name/wineprefix"
baseline="$build/tests/$name/wineprefix-registry-1"

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}

mkdir -p "$build/tests/$name"
exec 9>"$build/tests/$name/.wineprefix.lock"
flock 9

if [[ ! -f "$baseline/system.reg" ]]; then
  # A prefix of its own rather than a copy of the shared one: the shared prefix's
  # server may not have written its registry to disk yet.
  rm -rf "$prefix" "$baseline"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" "$wine" wineboot.exe -i >/dev/null 2>&1 || true
  reg() { WINEPREFIX="$prefix" "$wine" reg.exe add "$@" /f >/dev/null 2>&1 || true; }
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans'
  # Menus in "Segoe UI" 9 pt as on Windows (a LOGFONTW), so they draw Vietnamese too.
  reg 'HKCU\Control Panel\Desktop\WindowMetrics' /v MenuFont /t REG_BINARY /d \
    f4ffffff0000000000000000000000009001000000000001000000005300650067006f006500200055004900$(printf '0%.0s' {1..96})
  # Unmanaged windows spare a 2 s wait on every hide.
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
  # The registry files are complete only once the server has exited.
  WINEPREFIX="$prefix" "$server" -w >/dev/null 2>&1 || true
  [[ -f "$prefix/system.reg" ]] || { echo "private_prefix.sh: could not make $prefix" >&2; exit 2; }
  mkdir -p "$baseline"
  cp "$prefix"/*.reg "$baseline/"
fi

# A server left from an earlier run holds the registry in memory: stop it first.
WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
cp "$baseline"/*.reg "$prefix/"
# Marks the prefix as throwaway: tests that replace system COM classes check it.
touch "$prefix/sln-throwaway-prefix"

export WINEPREFIX="$prefix" SLN_TIP_TEST_PREFIX="$prefix"
status=0
"$root/tools/wine-run" "$exe" "$@" || status=$?
WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
exit "$status"
