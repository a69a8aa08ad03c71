#!/usr/bin/env bash
# Makes a Wine prefix draw Querka's windows as Windows does. Run on every prefix
# that the project sets up (scripts/start.sh's and the end-to-end tests'), once
# wineboot has made it; running it again changes nothing.
#
#   WINEPREFIX=/path/to/prefix bash scripts/wine-prefix.sh
#
# Wine's own fonts (the fonts-wine package) are not found by this Wine in its
# data folder, so a fresh prefix has none: the caption buttons, drawn with
# Marlett, come out as the letters "0 1 r", and the dialogs' "MS Sans Serif" 8
# becomes a wider TrueType font from the system (Liberation Sans), in which
# the labels and the status line do not fit the widths measured for them.
# Linked into the prefix's Fonts folder, Wine finds them: "MS Sans Serif" 8 is
# then the bitmap font sserife.fon, with the metrics of the Windows font.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the prefix}"
fonts="${QUERKA_WINE_FONTS:-/usr/share/wine/fonts}"
if [ ! -f "$fonts/sserife.fon" ] || [ ! -f "$fonts/marlett.ttf" ]; then
  echo "wine-prefix: no Wine fonts in $fonts (install fonts-wine, or name the folder in QUERKA_WINE_FONTS)" >&2
  exit 1
fi
target="$WINEPREFIX/drive_c/windows/Fonts"
[ -d "$target" ] || { echo "wine-prefix: $WINEPREFIX is not a Wine prefix (no $target)" >&2; exit 1; }
for font in "$fonts"/*.fon "$fonts"/*.ttf; do
  ln -sfn "$font" "$target/"
done
