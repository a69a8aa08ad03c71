#!/usr/bin/env bash
# Times whole lookups over a slow link, clean and lossy: querka-cli against
# dig, each asking the test NSD for the A, MX and AAAA records of querka.test
# through a user-space UDP relay (udp_relay.py) that adds 50 ms each way
# (a round trip of 100 ms) and, on the lossy link, drops each datagram with
# probability 10 % in each direction. All of it on a private loopback inside
# network and mount namespaces of its own: nothing leaves the machine.
#
#   bash bench/lossy_link.sh [N] [SEEDS] [RECORDS]   (default 30 lookups per tool and link, seed 1)
#
# SEEDS is one seed or several separated by commas (1,2,3): the clean link
# runs once, the lossy link once for each seed. For each link N rounds, each
# one lookup by each tool (the order turned round every other round), timed
# from start to exit:
#   querka-cli querka.test 127.53.9.2
#   dig @127.53.9.2 querka.test A querka.test MX querka.test AAAA   (dig's defaults: 3 tries of 5 s)
#   and with QUERKA_CLI_BEFORE, that querka-cli too, as "before"
# The relay reseeds its drop generators from the seed and the round before
# each lookup, so in a round every tool meets the same sequence of drops, and
# the same seed gives the same drops again. Each lookup is written as it
# ends (standard error) and, when RECORDS names a file, as a line of that
# file (tab-separated). The summary gives per tool, link and seed, and over
# all the lossy seeds together: lookups completed, median, 80th, 90th and
# 95th percentile (nearest rank) and slowest wall time, over all lookups,
# completed or not; datagrams per lookup each way; on the clean link, round
# trips per lookup; and what the relay did (drops and delay as measured).
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli), and
# QUERKA_CLI_BEFORE an older build to compare with; each is copied to a
# temporary folder first, and the copy runs. Needs the right to make
# namespaces (root, or unprivileged user namespaces).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rounds="${1:-30}"
seeds="${2:-1}"
records="${3:-}"
cli="$(realpath "${QUERKA_CLI:-$QK_BENCH_SOURCE/build/native/cli/querka-cli}")"
before="${QUERKA_CLI_BEFORE:-}"
[ -z "$before" ] || before="$(realpath "$before")"
[ -z "$records" ] || records="$(realpath "$records")"
server=127.53.9.1   # NSD
relay=127.53.9.2    # the relay, port 53 (UDP only)

qk_bench_need "$cli" ${before:+"$before"}
command -v dig >/dev/null || { echo "no dig (scripts/install-deps.sh installs it)" >&2; exit 1; }
export QUERKA_CLI="$cli" QUERKA_CLI_BEFORE="$before"
qk_bench_isolate "$0" "$rounds" "$seeds" "$records"

qk_bench_start_nsd "$server"
qk_bench_copy "$cli"
before_copy=""
if [ -n "$before" ]; then
  mkdir "$QK_TMP/before"
  cp -p "$before" "$QK_TMP/before/querka-cli"
  before_copy="$QK_TMP/before/querka-cli"
  echo "before: $before (sha256 $(sha256sum "$before_copy" | cut -c1-16))"
fi
echo "dig: $(dig -v 2>&1); $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$rounds" "$seeds" "$QK_TMP/querka-cli" "$server" "$relay" "$QK_BENCH_DIR/udp_relay.py" "$QK_TMP" \
  "$records" "$before_copy" <<'PY'
import json
import math
import os
import socket
import statistics
import subprocess
import sys
import time

rounds, seeds, cli, server, relay, relay_py, tmp, records, before = sys.argv[1:10]
rounds = int(rounds)
seeds = seeds.split(",")
NAME = "querka.test"
DELAY, LOSS = 0.05, 0.10          # each way
ROUND_TRIP = 2 * DELAY
# The clean link once, the lossy link once for each seed.
RUNS = [("clean", 0.0, seeds[0])] + [("lossy", LOSS, seed) for seed in seeds]
TOOLS = ("querka-cli", "dig") + (("before",) if before else ())
LIMIT = 120                       # s; the old worker needs at most 3 x 20 s, dig 3 x 3 x 5 s
COMMANDS = {
    "querka-cli": [cli, NAME, relay],
    "dig": ["dig", "@" + relay, NAME, "A", NAME, "MX", NAME, "AAAA"],
    "before": [before, NAME, relay],
}
DIG_ENV = dict(os.environ, HOME=tmp)  # no ~/.digrc: dig's defaults


def start_relay(loss, seed):
    process = subprocess.Popen(
        [sys.executable, relay_py, "--listen", relay, "--upstream", server, "--delay", str(DELAY),
         "--loss", str(loss), "--seed", seed, "--control"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if process.stdout.readline().strip() != "ready":
        sys.exit("the relay did not start")
    return process


def next_round(process, label):
    """What the relay did since the last call; it then reseeds from LABEL."""
    process.stdin.write(f"next {label}\n")
    process.stdin.flush()
    report = json.loads(process.stdout.readline())
    if "error" in report:
        sys.exit(f"relay: {report['error']}")
    return report


def check_tcp_refused():
    probe = socket.socket()
    probe.settimeout(2)
    try:
        probe.connect((relay, 53))
        sys.exit(f"something accepts TCP on {relay}:53")
    except ConnectionRefusedError:
        pass
    except socket.timeout:
        sys.exit(f"a TCP connection to {relay}:53 hangs")
    finally:
        probe.close()


def judge(tool, returncode, out):
    """(completed, what the record says)."""
    if tool != "dig":
        status = next((line[len("Status: "):] for line in out.splitlines()
                       if line.startswith("Status: ")), "")
        failed = status.startswith("Server Failed to Respond")
        done = returncode == 0 and status.startswith("Results From ")
        return done, {"exit": returncode, "status": status, "no_response": failed}
    headers = [line for line in out.splitlines() if line.startswith(";; ->>HEADER<<-")]
    noerror = sum(", status: NOERROR," in line for line in headers)
    timed_out_tries = out.count("timed out")   # each try that got no reply
    gave_up = ";; connection timed out" in out or "no servers could be reached" in out
    done = returncode == 0 and len(headers) == 3 and noerror == 3 and not gave_up
    return done, {"exit": returncode, "replies": len(headers), "noerror": noerror,
                  "timed_out_tries": timed_out_tries, "gave_up": gave_up}


def lookup(tool):
    start = time.perf_counter()
    try:
        done = subprocess.run(COMMANDS[tool], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=LIMIT, env=DIG_ENV if tool == "dig" else None)
        returncode, out = done.returncode, done.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as expired:
        returncode = "killed"
        out = (expired.stdout or b"").decode(errors="replace")
    elapsed = time.perf_counter() - start
    completed, detail = judge(tool, returncode, out)
    return elapsed, completed, detail


def nearest_rank(values, share):
    ordered = sorted(values)
    return ordered[max(1, math.ceil(share * len(ordered))) - 1]


def spread(values):
    if not values:
        return "-"
    return (f"median {statistics.median(values) * 1e3:.1f} ms, "
            f"p99 {nearest_rank(values, 0.99) * 1e3:.1f} ms, max {max(values) * 1e3:.1f} ms")


first_link = True
record_file = open(records, "w") if records else None
if record_file:
    record_file.write("link\tseed\tround\ttool\twall_s\tcompleted\tdetail\tsent_up\tdropped_up\t"
                      "sent_down\tdropped_down\n")
summary = []
started = time.monotonic()
for link, loss, seed in RUNS:
    process = start_relay(loss, seed)
    if first_link:
        first_link = False
        check_tcp_refused()
        for tool in TOOLS:  # warm the caches once, untimed
            next_round(process, "warm-up")
            lookup(tool)
    next_round(process, "0")
    link_started = time.monotonic()
    results = {tool: [] for tool in TOOLS}
    datagrams = {tool: [0, 0] for tool in TOOLS}  # datagrams from the tool, replies to it
    relay_total = {"up": [0, 0, [], []], "down": [0, 0, [], []]}
    for i in range(rounds):
        order = TOOLS if i % 2 == 0 else TOOLS[::-1]
        for tool in order:
            elapsed, completed, detail = lookup(tool)
            report = next_round(process, str(i + 1) if tool == order[-1] else str(i))
            results[tool].append((elapsed, completed, detail))
            datagrams[tool][0] += report["up"]["received"]
            datagrams[tool][1] += report["down"]["sent"]
            for way in ("up", "down"):
                total = relay_total[way]
                total[0] += report[way]["received"]
                total[1] += report[way]["dropped"]
                total[2] += report[way]["read_latency"]
                total[3] += report[way]["delay"]
            shown = " ".join(f"{key}={value}" for key, value in detail.items())
            print(f"{link} seed {seed} {i + 1:3d}/{rounds} {tool:10s} {elapsed:7.3f} s "
                  f"{'completed' if completed else 'NOT COMPLETED'}  {shown}  "
                  f"(up {report['up']['received']} dropped {report['up']['dropped']}, "
                  f"down {report['down']['received']} dropped {report['down']['dropped']})",
                  file=sys.stderr, flush=True)
            if record_file:
                record_file.write(f"{link}\t{seed}\t{i + 1}\t{tool}\t{elapsed:.4f}\t{int(completed)}\t"
                                  f"{json.dumps(detail)}\t{report['up']['received']}\t"
                                  f"{report['up']['dropped']}\t{report['down']['received']}\t"
                                  f"{report['down']['dropped']}\n")
                record_file.flush()
    process.stdin.close()
    process.wait()
    summary.append((link, loss, seed, results, datagrams, relay_total, time.monotonic() - link_started))


def tool_line(tool, results, datagrams, lookups, loss):
    times = [elapsed for elapsed, _, _ in results]
    completed = sum(done for _, done, _ in results)
    median = statistics.median(times)
    line = (f"  {tool:10s} completed {completed:3d}/{lookups}   median {median:7.3f} s   "
            + "   ".join(f"p{share} {nearest_rank(times, share / 100):7.3f} s" for share in (80, 90, 95))
            + f"   slowest {max(times):7.3f} s")
    if loss == 0:
        line += f"   round trips {median / ROUND_TRIP:.2f}"
    if tool != "dig":
        failed = sum(detail["no_response"] for _, _, detail in results)
        line += f"   \"Server Failed to Respond\" {failed}"
    else:
        tries = sum(detail["timed_out_tries"] for _, _, detail in results)
        line += f"   timed-out tries {tries}"
    return line + (f"   datagrams per lookup: {datagrams[0] / lookups:.2f} out, "
                   f"{datagrams[1] / lookups:.2f} back")


print()
print(f"{NAME} A, MX and AAAA through a relay at {relay} ({DELAY * 1e3:.0f} ms each way) "
      f"to NSD at {server}; {rounds} lookups per tool and link, seeds {','.join(seeds)}")
for link, loss, seed, results, datagrams, relay_total, duration in summary:
    print(f"\n{link} link ({loss * 100:.0f} % loss each way), seed {seed}, {duration:.0f} s")
    for tool in TOOLS:
        print(tool_line(tool, results[tool], datagrams[tool], rounds, loss))
    for way, (received, dropped, latency, delay) in relay_total.items():
        share = f"{dropped / received * 100:.1f} %" if received else "-"
        print(f"  relay {way:4s}: {received} datagrams, {dropped} dropped ({share}); "
              f"delay {spread(delay)}; read after {spread(latency)}")
lossy = [run for run in summary if run[1] > 0]
if len(lossy) > 1:
    print(f"\nlossy link, seeds {','.join(seed for _, _, seed, *_ in lossy)} together")
    for tool in TOOLS:
        results = [result for run in lossy for result in run[3][tool]]
        datagrams = [sum(run[4][tool][way] for run in lossy) for way in (0, 1)]
        print(tool_line(tool, results, datagrams, len(results), LOSS))
print(f"\nwhole run {time.monotonic() - started:.0f} s")
PY
