#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh native win64 win32
# clang-tidy over the portable code: a finding fails the run.
bash scripts/tidy.sh
ctest --preset native

# Hardening: the native tests again under ASan+UBSan and under TSan (the
# worker's thread), then each fuzz target for a bounded time (60 s by
# default; -DQUERKA_FUZZ_SECONDS=N on the fuzz preset for longer runs).
# The asan preset leaves out the one test that exhausts the descriptor limit:
# the sanitizer's own memory check needs a descriptor and would misreport.
bash scripts/build.sh asan tsan fuzz
ctest --preset asan
ctest --preset tsan
ctest --preset fuzz
