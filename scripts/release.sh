#!/usr/bin/env bash
# Builds the release archives of the Windows programs from a clean clone:
#   dist/querka-VERSION-win64.zip, dist/querka-VERSION-win32.zip
#     each with Querka.exe, querka-cli.exe, README.md and LICENSE in one
#     folder querka-VERSION-ARCH/
#   dist/SHA256SUMS (sha256sum -c reads it)
# VERSION is the one project() sets in CMakeLists.txt.
#
# The same commit gives the same bytes, wherever and whenever it is built:
# the programs carry no time stamp or build folder (CMakeLists.txt), and the
# archive entries carry the commit's time (SOURCE_DATE_EPOCH), fixed
# permissions and a fixed order. Outside a git checkout (a source archive),
# SOURCE_DATE_EPOCH must be set.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "release: $*" >&2; }

if [ -e .git ]; then  # a clone (a folder) or a worktree (a file)
  if [ -n "$(git status --porcelain)" ]; then
    say "the working tree has changes that are not committed; a release is built from a commit:"
    git status --short >&2
    exit 1
  fi
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
elif [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  say "not a git checkout: set SOURCE_DATE_EPOCH to the time of the sources (seconds since 1970)"
  exit 1
fi
export SOURCE_DATE_EPOCH

bash scripts/install-deps.sh

# Each arch in a folder of its own, built afresh: build/release-win64, build/release-win32.
for arch in win64 win32; do
  rm -rf "build/release-$arch"
  cmake --preset "release-$arch" >/dev/null
  cmake --build --preset "release-$arch"
done

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release-win64/CMakeCache.txt)"
[ -n "$version" ] || { say "no project version in build/release-win64/CMakeCache.txt"; exit 1; }

mkdir -p dist
archives=()
for arch in win64 win32; do
  archive="querka-$version-$arch.zip"
  python3 - "dist/$archive" "querka-$version-$arch" "$SOURCE_DATE_EPOCH" \
    "build/release-$arch/app/Querka.exe" "build/release-$arch/cli/querka-cli.exe" README.md LICENSE <<'EOF'
# Writes the files, in this order, into one folder of a zip archive: every
# entry with the same time, Unix permissions and compression, and nothing
# else of the files on this machine (owner, other times).
import os, sys, time, zipfile
archive, folder, epoch, *files = sys.argv[1:]
stamp = time.gmtime(max(int(epoch), 315532800))[:6]  # zip times start in 1980
with zipfile.ZipFile(archive + ".tmp", "w") as z:
    for path in files:
        info = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", stamp)
        info.create_system = 3  # Unix: the permissions below apply
        info.external_attr = (0o100755 if path.endswith(".exe") else 0o100644) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(archive + ".tmp", archive)
EOF
  archives+=("$archive")
done
(cd dist && sha256sum "${archives[@]}" >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
say "wrote:"
(cd dist && sed 's/^/  /' SHA256SUMS) >&2
