#!/usr/bin/env bash
# Checks that the Windows programs load on the oldest Windows of their arch:
# every function they import is in tests/data/windows_imports.txt with a
# first Windows that this arch allows, nothing is imported by ordinal alone,
# and the PE header asks for no newer subsystem. Exit 77 (skipped) while a
# program has not been built.
#   check_imports.sh OBJDUMP LIST ARCH EXE...
#   ARCH: i686 (Windows XP SP3) or x86_64 (XP x64 / Server 2003)
set -euo pipefail
objdump=$1 list=$2 arch=$3
shift 3

case $arch in
  i686) allowed=' 2000 XP XP-SP1 XP-SP2 XP-SP3 ' max_subsystem=501 oldest='Windows XP SP3' ;;
  x86_64) allowed=' 2000 XP XP-SP1 XP-SP2 2003 ' max_subsystem=502 oldest='Windows XP x64 / Server 2003' ;;
  *) echo "FAIL: unknown arch $arch"; exit 1 ;;
esac

for exe in "$@"; do
  if [[ ! -f $exe ]]; then
    echo "SKIPPED: $exe has not been built"
    exit 77
  fi
done

# "dll function" -> first Windows, from the list (DLL names in lower case).
declare -A first
while read -r dll function version _; do
  [[ -z $dll || $dll == \#* ]] && continue
  first["${dll,,} $function"]=$version
done <"$list"

fail=0
for exe in "$@"; do
  if ! headers=$("$objdump" -p "$exe"); then
    echo "FAIL: $objdump cannot read $exe"
    fail=1
    continue
  fi
  major=$(sed -n 's/^MajorSubsystemVersion[[:space:]]*//p' <<<"$headers")
  minor=$(sed -n 's/^MinorSubsystemVersion[[:space:]]*//p' <<<"$headers")
  if ((major * 100 + minor > max_subsystem)); then
    echo "FAIL: $exe asks for subsystem $major.$minor, newer than $oldest"
    fail=1
  fi
  count=0
  # The import table: "DLL Name: X", then one line per function with its
  # hint and name (or an ordinal and no name).
  while IFS=$'\t' read -r dll function; do
    ((++count))
    key="${dll,,} $function"
    version=${first[$key]:-}
    if [[ -z $version ]]; then
      echo "FAIL: $exe imports $dll $function, which is not in $list"
      fail=1
    elif [[ $allowed != *" $version "* ]]; then
      echo "FAIL: $exe imports $dll $function, which needs Windows $version (newer than $oldest)"
      fail=1
    fi
  done < <(awk '
    /^[[:space:]]*DLL Name:/ { dll = $3; next }
    dll != "" && /^\t[0-9a-f]+\t/ {
      n = split($0, part, /[[:space:]]+/)
      name = part[n]
      if (name ~ /^<none>$/ || name ~ /^[0-9]+$/) name = "ordinal " part[n - 1]
      print dll "\t" name
    }
    /^$/ { dll = "" }' <<<"$headers")
  if ((count == 0)); then
    echo "FAIL: no imports found in $exe"
    fail=1
  fi
  echo "$exe: $count imported functions checked against $oldest"
done
exit $fail
