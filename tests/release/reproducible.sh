#!/usr/bin/env bash
# Runs scripts/release.sh twice on the same sources: in two folders at
# different paths, minutes apart, the second time in another time zone and
# with another umask. Both must write the same bytes. Then checks what the
# archives hold and unpacks them into WORK/unpacked for release.run.
#   reproducible.sh SOURCE WORK VERSION
# The sources are the commit checked out plus changes to tracked files not yet
# committed (git stash create records them without touching the tree), with
# the commit's time; nothing is written to SOURCE.
set -euo pipefail
source=$1 work=$2 version=$3
fail() { echo "FAIL: $*"; exit 1; }

if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
  echo "SKIPPED: $source is not a git checkout"
  exit 77
fi
rev="$(git -C "$source" stash create)"
rev="${rev:-HEAD}"
SOURCE_DATE_EPOCH="$(git -C "$source" log -1 --format=%ct HEAD)"
export SOURCE_DATE_EPOCH

rm -rf "$work/first" "$work/second" "$work/unpacked"

# release DIR TZ UMASK: the sources in DIR, and the release built there.
release() {
  local dir=$1 start=$SECONDS
  mkdir -p "$dir"
  if ! (umask "$3" && git -C "$source" archive "$rev" | tar -x -C "$dir" &&
        cd "$dir" && TZ="$2" bash scripts/release.sh) >"$dir.log" 2>&1; then
    tail -n 30 "$dir.log"
    fail "scripts/release.sh failed in $dir (log: $dir.log)"
  fi
  echo "ok   release built in $dir ($((SECONDS - start)) s, TZ=$2, umask $3)"
}
a="$work/first/querka"
b="$work/second/a/longer/path/to/querka"
release "$a" UTC 022
release "$b" Pacific/Chatham 077

names=(querka-$version-win64.zip querka-$version-win32.zip SHA256SUMS)
[ "$(ls "$a/dist")" = "$(printf '%s\n' "${names[@]}" | sort)" ] || fail "dist/ holds: $(ls "$a/dist" | tr '\n' ' ')"
(cd "$a/dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match the archives"

# Each entry of a zip archive: name, time, permissions, CRC of its contents.
entries() {
  python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename, i.date_time, oct(i.external_attr >> 16), hex(i.CRC))' "$1"
}
differ=0
for name in "${names[@]}"; do
  cmp -s "$a/dist/$name" "$b/dist/$name" && continue
  differ=1
  echo "FAIL: the two builds wrote different $name"
  [[ $name != *.zip ]] || diff <(entries "$a/dist/$name") <(entries "$b/dist/$name") || true
done
((differ == 0)) || exit 1
echo "ok   both builds wrote the same bytes: $(head -c 16 "$a/dist/SHA256SUMS")..."

for arch in win64 win32; do
  archive="$a/dist/querka-$version-$arch.zip"
  folder="querka-$version-$arch"
  listing="$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$archive")"
  expected="$(printf '%s\n' "$folder/Querka.exe" "$folder/querka-cli.exe" "$folder/README.md" "$folder/LICENSE" \
    "$folder/docs/querka-window.png")"
  [ "$listing" = "$expected" ] || fail "$archive holds:"$'\n'"$listing"
  python3 -m zipfile -e "$archive" "$work/unpacked"
  for file in README.md LICENSE docs/querka-window.png; do
    cmp -s "$work/unpacked/$folder/$file" "$a/$file" || fail "$folder/$file is not the sources' $file"
  done
  for exe in Querka.exe querka-cli.exe; do
    ! grep -q -F -e "$work" -e "$source" "$work/unpacked/$folder/$exe" || fail "$folder/$exe names the folder it was built in"
  done
done
# The archived Querka.exe of each arch passes the size and imports checks.
bash "$source/tests/size/check_exe.sh" x86_64-w64-mingw32-objdump "$work/unpacked/querka-$version-win64/Querka.exe" pei-x86-64 release-win64
bash "$source/tests/size/check_exe.sh" i686-w64-mingw32-objdump "$work/unpacked/querka-$version-win32/Querka.exe" pei-i386 release-win32
for arch in "win64 x86_64" "win32 i686"; do
  set -- $arch
  bash "$source/tests/size/check_imports.sh" "$2-w64-mingw32-objdump" "$source/tests/data/windows_imports.txt" "$2" \
    "$work/unpacked/querka-$version-$1/Querka.exe" "$work/unpacked/querka-$version-$1/querka-cli.exe"
done
echo "ok   each archive holds its five files in querka-$version-ARCH/, with no build folder in the programs"
