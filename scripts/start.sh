#!/usr/bin/env bash
# Installs what is missing, builds Querka and starts the Windows program under
# Wine on this display. The Wine prefix lives in $QUERKA_WINEPREFIX (default
# ${XDG_DATA_HOME:-~/.local/share}/querka-wine) and is made on first use.
# Without a display it shows the console program's usage instead; with none,
# or with one that cannot be opened, it exits with status 1.
#
# The first start installs packages, builds both programs and makes the Wine
# prefix (about 80 s) and says what it is doing; later starts are silent
# unless something has to be rebuilt or fails.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "start: $*" >&2; }

bash scripts/install-deps.sh

# Runs a command with its output held back, shown only when it fails.
quietly() {
  local log status=0
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    say "failed: $*"
  fi
  QUIETLY_OUTPUT="$(cat "$log")"
  rm -f "$log"
  return "$status"
}

# Builds TARGET of PRESET: with its progress the first time, quietly later.
build() {
  local preset="$1" target="$2"
  local build=(cmake --build --preset "$preset" --parallel "$(nproc)" --target "$target")
  if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    say "building $target ($preset), once"
    quietly cmake --preset "$preset"
    "${build[@]}"
    return
  fi
  quietly cmake --preset "$preset"
  quietly "${build[@]}"
  if grep -q "Linking" <<<"$QUIETLY_OUTPUT"; then say "rebuilt $target"; fi
}

build native querka-cli
if [ -z "${DISPLAY:-}" ]; then
  say "no display (DISPLAY is not set), so the window cannot open; querka-cli does the same lookup:"
  build/native/cli/querka-cli --help >&2
  exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
  say "cannot open the display $DISPLAY, so the window cannot open (is the X server running, and may this user use it?)"
  exit 1
fi

build win64 Querka

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { say "no $wine (scripts/install-deps.sh installs wine64)"; exit 1; }
export WINEPREFIX="${QUERKA_WINEPREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/querka-wine}"
# Wine's own diagnostics stay on: they say when it cannot open the display.
export WINEDEBUG="${WINEDEBUG:--all,err+winediag}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX, once (about 20 s)"
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$wine" wineboot -i >/dev/null 2>&1
fi
# On every start, not only on a new prefix: a prefix that wineboot made
# without this step gets it too, and one set up already stays as it is.
bash scripts/wine-prefix.sh

errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
status=0
"$wine" build/win64/app/Querka.exe 2>"$errors" || status=$?
if grep -q "no driver could be loaded" "$errors"; then
  say "Wine could not open the display $DISPLAY, so the window did not open"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$errors" >&2
  say "Querka.exe ended with exit status $status"
fi
exit "$status"
