#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the portable code, the files that the
# native build compiles outside tests/, fuzz/ and bench/; fails on a finding.
# Needs the native build's compile_commands.json (scripts/build.sh native).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
[ -f "$build/compile_commands.json" ] || { echo "tidy: build the native preset first" >&2; exit 2; }
mapfile -t files < <(git ls-files 'dns/*.cpp' 'lookup/*.cpp' 'net/*.cpp' 'system/*.cpp' 'text/*.cpp' \
                                  'about/*.cpp' 'cli/*.cpp' | grep -v '_win\.cpp$')
log=$build/tidy.log
run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" "${files[@]/#/$PWD/}" >"$log" 2>&1 || {
  grep -E 'warning:|error:' "$log" | sort -u
  echo "tidy: findings above (whole log: $log)" >&2
  exit 1
}
echo "tidy: no findings in ${#files[@]} files"
