#!/usr/bin/env bash
# Installs what is missing, builds Querka and starts the Windows program under
# Wine on this display. The Wine prefix lives in ${XDG_DATA_HOME:-~/.local/share}/querka-wine
# and is made on first use. Without a display, shows the console program's usage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset native >/dev/null
cmake --build --preset native --target querka-cli
if [ -z "${DISPLAY:-}" ]; then
  echo "start: no display (DISPLAY is not set), so the window cannot open; querka-cli does the same lookup:" >&2
  exec build/native/cli/querka-cli --help
fi

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Querka

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
export WINEPREFIX="${QUERKA_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/querka-wine}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "start: making the Wine prefix $WINEPREFIX (once)" >&2
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$wine" wineboot -i >/dev/null 2>&1
fi
exec "$wine" build/win64/app/Querka.exe
