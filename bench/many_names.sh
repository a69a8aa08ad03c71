#!/usr/bin/env bash
# querka-cli -f against dig -f and dnsperf: NAMES lines of the window's
# lookup (A, MX and AAAA of querka.test) against the test name server on a
# private loopback, then through a relay of ROUND_TRIP_MS round trips, and
# the peak memory of a run of NAMES and of 10 × NAMES lines.
#
#   bash bench/many_names.sh [NAMES] [ROUND_TRIP_MS]   (default 10000 and 50)
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli). Needs
# dig, dnsperf and the right to make namespaces (root, or unprivileged user
# namespaces); nothing leaves the machine.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
names="${1:-10000}"
round_trip_ms="${2:-50}"
cli="$(realpath "${QUERKA_CLI:-$QK_BENCH_SOURCE/build/native/cli/querka-cli}")"
qk_bench_need "$cli"
command -v dnsperf >/dev/null || { echo "no dnsperf: bash scripts/install-deps.sh" >&2; exit 1; }
export QUERKA_CLI="$cli"
qk_bench_isolate "$0" "$@"

# The server on ::1 as well: dnsperf asks the resolver for its address with
# AI_ADDRCONFIG, and a loopback of IPv4 alone counts as no IPv4 there.
qk_bench_start_nsd 127.53.9.1,::1
qk_bench_start_relay 127.53.9.2 127.53.9.1 "$(python3 -c "print($round_trip_ms / 2000)")"
qk_bench_copy "$cli"
cli="$QK_TMP/querka-cli"

python3 - "$names" "$cli" "$QK_TMP" <<'PY'
import os
import resource
import subprocess
import sys
import time

names, cli, tmp = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def lines(path, count, line):
    with open(path, "w") as f:
        f.write((line + "\n") * count)
    return path


ours = lines(os.path.join(tmp, "names.txt"), names, "querka.test")
digs = lines(os.path.join(tmp, "dig.txt"), names, "querka.test A querka.test MX querka.test AAAA")
perf = lines(os.path.join(tmp, "perf.txt"), 1, "querka.test A\nquerka.test MX\nquerka.test AAAA")


def timed(command, check):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if not check(done):
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')[-500:]}")
    return seconds, done


def cli_ok(count):
    return lambda d: d.returncode == 0 and f"{count} answered" in d.stderr.decode()


def dig_ok(count):
    return lambda d: d.returncode == 0 and d.stdout.decode().count("status: NOERROR") == 3 * count


def cli_run(server, count, path, parallel):
    seconds, _ = timed([cli, "-f", path, "--parallel", str(parallel), server], cli_ok(count))
    return seconds


print(f"loopback: {names} names x 3 queries")
seconds = cli_run("::1", names, ours, 32)
print(f"  querka-cli -f --parallel 32  {seconds:7.3f} s  {3 * names / seconds:9.0f} queries/s")
seconds, _ = timed(["dig", "-f", digs, "@::1", "+tries=1"], dig_ok(names))
print(f"  dig -f                       {seconds:7.3f} s  {3 * names / seconds:9.0f} queries/s")
_, done = timed(["dnsperf", "-s", "::1", "-d", perf, "-l", "5", "-c", "4", "-T", "4", "-q", "500"],
                lambda d: d.returncode == 0)
qps = [l for l in done.stdout.decode().splitlines() if "Queries per second" in l]
print(f"  dnsperf (5 s, 4 clients)     {qps[0].split(':')[1].strip():>18} queries/s")

print("relay: the same names through udp_relay.py")
relay_names = names
seconds = cli_run("127.53.9.2", relay_names, ours, 64)
print(f"  querka-cli -f --parallel 64  {seconds:7.3f} s  {relay_names / seconds:9.1f} lookups/s")
few = max(names // 100, 10)
fewpath = lines(os.path.join(tmp, "dig-few.txt"), few, "querka.test A querka.test MX querka.test AAAA")
seconds, _ = timed(["dig", "-f", fewpath, "@127.53.9.2", "+tries=1"], dig_ok(few))
print(f"  dig -f ({few} names)          {seconds:7.3f} s  {few / seconds:9.1f} lookups/s")

print("peak memory (maximum resident set), each run alone:")
for count in (names, 10 * names):
    path = lines(os.path.join(tmp, f"mem-{count}.txt"), count, "querka.test")
    peak = subprocess.run([sys.executable, "-c", f"""
import resource, subprocess, sys
d = subprocess.run({[cli, '-f', path, '::1']!r}, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
assert d.returncode == 0, d.stderr
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
    print(f"  {count:7d} names  {int(peak) / 1024:6.2f} MiB")
PY
