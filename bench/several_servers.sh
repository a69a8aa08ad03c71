#!/usr/bin/env bash
# querka-cli asking several servers at once: its time against each server's
# alone, and its peak memory. All of it on a private loopback inside network
# and mount namespaces of its own: nothing leaves the machine.
#
#   bash bench/several_servers.sh [ROUNDS]      (default 20 rounds)
#
# The test NSD answers on 127.53.9.1 and on the sixteen addresses
# 127.53.10.1 to 127.53.10.16; three udp_relay.py relays stand in front of
# it, with round trips of 50, 100 and 200 ms, on 127.53.9.50, 127.53.9.100
# and 127.53.9.200. Time: ROUNDS rounds, each (the order alternating) one run
# of each of
#   querka-cli querka.test 127.53.9.50 127.53.9.100 127.53.9.200
#   querka-cli querka.test 127.53.9.50      (and 127.53.9.100, 127.53.9.200)
# after one untimed warm-up of each; the medians, their sum for the three
# single runs, and the several servers' run against the slowest and the sum.
# Memory: the peak resident set of querka-cli (GNU time's "%M", the kernel's
# maxrss) over ROUNDS runs each of one server with the three default
# queries, and of the sixteen addresses with sixteen types each (-t sixteen
# times), with the two halves of that apart (one server with sixteen types,
# sixteen servers with the default queries).
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli); it is
# copied to a temporary folder first, and the copy runs. Needs the right to
# make namespaces (root, or unprivileged user namespaces).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rounds="${1:-20}"
cli="$(realpath "${QUERKA_CLI:-$QK_BENCH_SOURCE/build/native/cli/querka-cli}")"
qk_bench_need "$cli"
export QUERKA_CLI="$cli"
qk_bench_isolate "$0" "$@"

server=127.53.9.1
sixteen="$(seq -f '127.53.10.%g' -s, 1 16)"
qk_bench_start_nsd "$server,$sixteen"
qk_bench_start_relay 127.53.9.50 "$server" 0.025
qk_bench_start_relay 127.53.9.100 "$server" 0.05
qk_bench_start_relay 127.53.9.200 "$server" 0.1
qk_bench_copy "$cli"
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$rounds" "$QK_TMP/querka-cli" "$sixteen" "$QK_TMP" <<'PY'
import os
import statistics
import subprocess
import sys
import time

rounds, cli, sixteen, tmp = int(sys.argv[1]), sys.argv[2], sys.argv[3].split(","), sys.argv[4]
NAME = "querka.test"
RELAYS = {"50 ms": "127.53.9.50", "100 ms": "127.53.9.100", "200 ms": "127.53.9.200"}
TYPES = "A AAAA MX TXT NS SOA CAA HTTPS SVCB SRV PTR CNAME DS DNSKEY TLSA NAPTR".split()
ASK_TYPES = [word for t in TYPES for word in ("-t", t)]


def run(arguments, peak):
    """(exit status, standard output, wall seconds, peak resident set in KiB
    or None). The peak is GNU time's: a child of Python's would count the
    forked Python's own pages, which the kernel keeps in the peak past exec."""
    measure = ["/usr/bin/time", "-f", "%M", "-o", os.path.join(tmp, "peak")] if peak else []
    start = time.perf_counter()
    done = subprocess.run(measure + [cli] + arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    elapsed = time.perf_counter() - start
    kib = None
    if peak:
        with open(os.path.join(tmp, "peak")) as report:
            kib = int(report.read().split()[-1])
    return done.returncode, done.stdout.decode(errors="replace"), elapsed, kib


def checked(arguments, several, peak=False):
    """A run that read every reply, and with several servers found them alike:
    (wall seconds, peak KiB)."""
    status, text, elapsed, kib = run(arguments, peak)
    if status != 0 or (several and not text.endswith("\nAnswers agree\n")) or (
            not several and "Status: Results From " not in text):
        sys.exit(f"querka-cli {' '.join(arguments)} failed ({status}):\n{text}")
    return elapsed, kib


def ms(seconds):
    return f"{seconds * 1e3:7.1f} ms"


# Time: the three servers together against each alone.
timed = {"together": [NAME] + list(RELAYS.values())}
timed.update({label: [NAME, address] for label, address in RELAYS.items()})
times = {label: [] for label in timed}
for label, arguments in timed.items():  # warm the caches once, untimed
    checked(arguments, label == "together")
for i in range(rounds):
    order = list(timed) if i % 2 == 0 else list(timed)[::-1]
    for label in order:
        times[label].append(checked(timed[label], label == "together")[0])

print(f"\n{rounds} rounds, {NAME} (A, MX, AAAA) through relays in front of NSD")
for label, values in times.items():
    print(f"  {label:8s} median {ms(statistics.median(values))}   "
          f"fastest {ms(min(values))}   slowest {ms(max(values))}")
together = statistics.median(times["together"])
alone = {label: statistics.median(times[label]) for label in RELAYS}
total = sum(alone.values())
print(f"  sum of the three alone {ms(total)}; together / slowest alone "
      f"{together / max(alone.values()):.2f}, together / sum {together / total:.2f}")

# Memory: the peak resident set, KiB as the kernel counts it.
measured = {
    "1 server, default queries": [NAME, sixteen[0]],
    "1 server, 16 types": ASK_TYPES + [NAME, sixteen[0]],
    "16 servers, default queries": [NAME] + sixteen,
    "16 servers, 16 types": ASK_TYPES + [NAME] + sixteen,
}
print(f"\npeak resident set of querka-cli, {rounds} runs each (against NSD, no relay)")
for label, arguments in measured.items():
    several = sum(argument in sixteen for argument in arguments) > 1
    peaks = [checked(arguments, several, peak=True)[1] for _ in range(rounds)]
    print(f"  {label:28s} median {statistics.median(peaks) / 1024:6.2f} MiB   "
          f"least {min(peaks) / 1024:6.2f} MiB   most {max(peaks) / 1024:6.2f} MiB")
PY
