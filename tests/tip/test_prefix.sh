#!/usr/bin/env bash
# Runs a Windows test program in a throwaway Wine prefix of its own, inside the build
# folder, so that tests which replace machine-wide COM classes never touch the shared
# test prefix. The prefix is made once per build folder and its registry is put back
# to that first state before every run.
set -euo pipefail
exe=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine=${SLN_WINE:-/usr/lib/wine/wine64}
server=${SLN_WINESERVER:-$(dirname "$wine")/wineserver}
[[ -x "$server" ]] || server=wineserver

build=$(cd "$(dirname "$exe")" && pwd)
while [[ "$build" != "/" && ! -f "$build/CMakeCache.txt" ]]; do build=$(dirname "$build"); done
[[ "$build" == "/" ]] && { echo "test_prefix.sh: no build folder above $exe" >&2; exit 2; }
prefix="$build/tests/tip/wineprefix"
baseline="$build/tests/tip/wineprefix-registry"

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}

mkdir -p "$build/tests/tip"
exec 9>"$build/tests/tip/.wineprefix.lock"
flock 9

if [[ ! -f "$baseline/system.reg" ]]; then
  # A prefix of its own rather than a copy of the shared one: the shared prefix's
  # server may not have written its registry to disk yet. Waiting for our server to
  # exit makes sure the registry files are complete before they become the baseline.
  rm -rf "$prefix" "$baseline"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" "$wine" wineboot.exe -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" "$server" -w >/dev/null 2>&1 || true
  [[ -f "$prefix/system.reg" ]] || { echo "test_prefix.sh: could not make $prefix" >&2; exit 2; }
  mkdir -p "$baseline"
  cp "$prefix"/*.reg "$baseline/"
fi

# A server left from an earlier run holds the registry in memory: stop it first.
WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
cp "$baseline"/*.reg "$prefix/"
touch "$prefix/sln-throwaway-prefix"

export WINEPREFIX="$prefix" SLN_TIP_TEST_PREFIX="$prefix"
status=0
"$root/tools/wine-run" "$exe" "$@" || status=$?
WINEPREFIX="$prefix" "$server" -k >/dev/null 2>&1 || true
exit "$status"
