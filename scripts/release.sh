#!/usr/bin/env bash
# Builds the release archives of the Windows programs from a clean clone:
#   dist/querka-VERSION-win64.zip, dist/querka-VERSION-win32.zip
#     each with Querka.exe, querka-cli.exe, README.md, LICENSE and the
#     picture that README.md shows (docs/querka-window.png) in one folder
#     querka-VERSION-ARCH/, written by scripts/zip_release.py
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
  # The picture where README.md shows it from.
  python3 scripts/zip_release.py "dist/$archive" "querka-$version-$arch" "$SOURCE_DATE_EPOCH" \
    "build/release-$arch/app/Querka.exe" "build/release-$arch/cli/querka-cli.exe" README.md LICENSE \
    docs/querka-window.png=docs/querka-window.png
  archives+=("$archive")
done
(cd dist && sha256sum "${archives[@]}" >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
say "wrote:"
(cd dist && sed 's/^/  /' SHA256SUMS) >&2
