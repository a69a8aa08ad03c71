#!/usr/bin/env bash
# Checks one build of Querka.exe: at most 300 KB, and every DLL it imports is
# part of Windows. Exit 77 (skipped) while the program has not been built.
#   check_exe.sh OBJDUMP EXE PE-FORMAT PRESET
set -euo pipefail
objdump=$1 exe=$2 format=$3 preset=$4
max_bytes=$((300 * 1024))
system_dlls='^(kernel32|user32|gdi32|comctl32|shell32|ws2_32|iphlpapi|advapi32|secur32|crypt32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$'

if [[ ! -f $exe ]]; then
  echo "SKIPPED: $exe has not been built; build it with the $preset preset first"
  exit 77
fi

fail=0
if ! headers=$("$objdump" -p "$exe"); then
  echo "FAIL: $objdump cannot read $exe"
  exit 1
fi
if ! grep -q "file format $format" <<<"$headers"; then
  echo "FAIL: $exe is not $format"
  fail=1
fi

size=$(stat -c %s "$exe")
echo "$exe: $size bytes (limit $max_bytes)"
if ((size > max_bytes)); then
  echo "FAIL: $exe has grown past 300 KB"
  fail=1
fi

dlls=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers" | tr -d '\r')
if [[ -z $dlls ]]; then
  echo "FAIL: no imports found in $exe"
  fail=1
fi
while read -r dll; do
  [[ -z $dll ]] && continue
  if grep -Eqi "$system_dlls" <<<"$dll"; then
    echo "  imports $dll"
  else
    echo "FAIL: $exe imports $dll, which is not part of Windows"
    fail=1
  fi
done <<<"$dlls"
exit $fail
