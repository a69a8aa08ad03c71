#!/usr/bin/env bash
# Makes the Wine prefix that the end-to-end scenarios share (read-only to them).
source "$(dirname "$0")/lib.sh"
qk_make_prefix
