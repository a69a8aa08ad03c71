#!/usr/bin/env bash
# The programs of the win64 release archive, unpacked as a user would, under
# Wine: querka-cli.exe --help prints its usage, and Querka.exe opens its
# window, looks up a name and closes.
source "$(dirname "$0")/../e2e/lib.sh"
qk_setup "$@"
qk_resolv_conf 127.53.1.1
qk_start_x
qk_start_nsd 127.53.1.1

cli="$(dirname "$QK_EXE")/querka-cli.exe"
status=0
usage="$(cd "$QK_TMP" && "$QK_WINE" "$cli" --help | tr -d '\r')" || status=$?
[ "$status" -eq 0 ] || qk_die "querka-cli.exe --help ended with status $status"
grep -q '^Usage: querka-cli \[OUTPUT\]\.\.\. \[QUERY\]\.\.\. \[TRANSPORT\]\.\.\. DOMAIN \[SERVER\]\.\.\.$' <<<"$usage" || qk_die "querka-cli.exe --help printed: $usage"
echo "ok   querka-cli.exe --help prints its usage"

qk_start_querka
qk_drive <<'SCRIPT'
window "Querka 1.3"
expect IDC_STATUS "Using DNS Server 127.53.1.1"
set IDC_DOMAIN "querka.test"
click IDC_LOOKUP
wait IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
close
gone
SCRIPT
qk_expect_exit 0
