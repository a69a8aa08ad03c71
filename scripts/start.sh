#!/usr/bin/env bash
# Installs what is missing, builds Querka and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh native win64
echo "The window is not built yet; querka-cli is:" >&2
exec build/native/cli/querka-cli --help
