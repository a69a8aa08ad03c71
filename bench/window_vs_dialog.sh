#!/usr/bin/env bash
# Times a lookup in Querka.exe's window against trivial_dialog.exe (a dialog
# that makes the same two exchanges and shows one line per reply), both under
# Wine on a private X server, against the test NSD on a private loopback
# (nothing leaves the machine), alternating the two programs, and prints the
# ratio of their median times.
#
#   bash bench/window_vs_dialog.sh [ROUNDS]      (default 40 rounds each)
#
# A round is timed by the end-to-end driver from its BM_CLICK on the program's
# Lookup button until the last list holds its full text (polled every
# millisecond) and the window has painted what was pending. Needs the win64
# build (Querka.exe, trivial_dialog.exe, qk-driver.exe) and the right to make
# namespaces; makes the end-to-end tests' Wine prefix when it is missing.
set -euo pipefail
source "$(dirname "$0")/../tests/e2e/lib.sh"
rounds="${1:-40}"
server=127.53.9.1
trivial="$QK_SOURCE/build/win64/bench/trivial_dialog.exe"
[ -f "$trivial" ] || qk_die "no $trivial: build the win64 preset first"
if [ -z "${QK_IN_NAMESPACE:-}" ] && [ ! -f "$QK_PREFIX/system.reg" ]; then
  qk_make_prefix
fi
qk_setup "$@"
qk_resolv_conf "$server"
qk_start_x
qk_start_nsd "$server"
qk_start_querka
(cd "$QK_TMP" && exec "$QK_WINE" "$trivial" querka.test "$server") &
QK_PIDS+=($!)

querka_mx='mail.querka.test (Preference 10)\r\nmail2.querka.test (Preference 20)\r\nbackup.mail.querka.test (Preference 20)'
querka_ns='ns1.querka.test (127.53.0.11)\r\nns2.querka.test (127.53.0.12)'
trivial_replies='type 1: rcode 0, 3 answers\r\ntype 15: rcode 0, 3 answers'

# One lookup in each program; LABEL names the lap ("warm-up" rounds are not counted).
querka_round() {
  cat <<SCRIPT
window "Querka 1.3"
clock
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
paint
lap $1
expect IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
expect IDC_NAME_SERVERS "$querka_ns"
sleep 100
SCRIPT
}
trivial_round() {
  cat <<SCRIPT
window "Trivial Lookup"
clock
click 1001
wait 1002 "$trivial_replies"
paint
lap $1
sleep 100
SCRIPT
}

{
  printf 'window "Querka 1.3"\nset IDC_DOMAIN "querka.test"\nset IDC_SERVER "%s"\npoll 1\n' "$server"
  querka_round warm-up
  trivial_round warm-up
  for i in $(seq "$rounds"); do
    if [ $((i % 2)) -eq 0 ]; then
      querka_round querka; trivial_round trivial
    else
      trivial_round trivial; querka_round querka
    fi
  done
} | qk_drive >"$QK_TMP/laps" || { grep -v '^ok' "$QK_TMP/laps" >&2; qk_die "a round failed"; }

python3 - "$rounds" "$QK_TMP/laps" <<'PY'
import statistics
import sys

rounds, path = int(sys.argv[1]), sys.argv[2]
laps = {"querka": [], "trivial": []}
for line in open(path):
    words = line.split()
    if words[:1] == ["lap"] and words[1] in laps:
        laps[words[1]].append(float(words[2]))
print(f"{rounds} rounds each, querka.test A and MX, BM_CLICK on Lookup to filled and painted lists")
names = {"querka": "Querka.exe", "trivial": "trivial_dialog.exe"}
for label, values in laps.items():
    q = statistics.quantiles(values, n=10)
    print(f"  {names[label]:18s} median {statistics.median(values):7.1f} ms"
          f"   p10 {q[0]:7.1f} ms   p90 {q[-1]:7.1f} ms")
ratio = statistics.median(laps["querka"]) / statistics.median(laps["trivial"])
print(f"  Querka.exe / trivial_dialog.exe median ratio: {ratio:.2f} (target <= 1.5)")
PY
