#!/usr/bin/env bash
# How querka-cli fares when a flood of forged datagrams arrives ahead of each
# real reply: a responder on a private loopback (nothing leaves the machine)
# sends FORGERIES datagrams that are not the reply (another ID, another
# question, QR clear, in turn) before the reply to each query. Prints the
# share of runs that showed the right answer, and the median time against the
# same runs without forgeries.
#
#   bash bench/forgery_flood.sh [RUNS] [FORGERIES]     (default 50 runs, 2000)
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli). Needs the
# right to make namespaces (root, or unprivileged user namespaces).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs="${1:-50}"
forgeries="${2:-2000}"
cli="$(realpath "${QUERKA_CLI:-$QK_BENCH_SOURCE/build/native/cli/querka-cli}")"
qk_bench_need "$cli"
export QUERKA_CLI="$cli"
qk_bench_isolate "$0" "$@"

python3 - "$runs" "$forgeries" "$cli" "$QK_BENCH_SOURCE/tests/support" <<'PY'
import socket
import statistics
import subprocess
import sys
import threading
import time

runs, forgeries, cli, support = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
sys.path.insert(0, support)
import dnsmsg  # noqa: E402

SERVER = "127.53.9.2"
GOOD, JUNK = bytes([192, 0, 2, 1]), bytes([203, 0, 113, 66])
flood = {"count": 0}


def forgeries_for(query):
    """Three datagrams that are not the reply: another ID, another question, QR clear."""
    _, name, _ = dnsmsg.read_question(query)
    reply = dnsmsg.reply(query, [dnsmsg.rr(name, dnsmsg.A, JUNK)])
    other_id, other_name, qr_clear = bytearray(reply), bytearray(reply), bytearray(reply)
    other_id[0] ^= 0x5A
    other_name[13] = ord("x") if other_name[13] != ord("x") else ord("y")
    qr_clear[2] &= 0x7F
    return [bytes(other_id), bytes(other_name), bytes(qr_clear)]


def serve(sock):
    while True:
        query, peer = sock.recvfrom(512)
        if len(query) < 12:
            continue
        _, name, qtype = dnsmsg.read_question(query)
        kinds = forgeries_for(query)
        for i in range(flood["count"]):
            sock.sendto(kinds[i % 3], peer)
        record = dnsmsg.rr(name, dnsmsg.A, GOOD) if qtype == dnsmsg.A else \
            dnsmsg.rr(name, dnsmsg.MX, dnsmsg.mx(5, "mx." + name))
        sock.sendto(dnsmsg.reply(query, [record]), peer)


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 << 20)
sock.bind((SERVER, 53))
threading.Thread(target=serve, args=(sock,), daemon=True).start()

# What the kernel grants the program's request for a 4 MiB receive buffer.
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
granted = probe.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF)
with open("/proc/sys/net/core/rmem_max") as f:
    rmem_max = int(f.read())
print(f"SO_RCVBUF asked 4194304, granted {granted} (net.core.rmem_max {rmem_max})")


def measure(count):
    flood["count"] = count
    right, forged_shown, times = 0, 0, []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run([cli, "querka.test", SERVER], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        times.append(time.perf_counter() - start)
        out = done.stdout.decode(errors="replace")
        if "203.0.113.66" in out:
            forged_shown += 1
        if done.returncode == 0 and "  192.0.2.1\n" in out and "mx.querka.test (Preference 5)" in out:
            right += 1
    return right, forged_shown, statistics.median(times)


base_right, _, base_time = measure(0)
right, forged_shown, flood_time = measure(forgeries)
print(f"{runs} runs without forgeries: {base_right}/{runs} right, median {base_time * 1e3:.1f} ms")
print(f"{runs} runs with {forgeries} forgeries before each reply: {right}/{runs} right, "
      f"{forged_shown} showed a forged address, median {flood_time * 1e3:.1f} ms "
      f"(+{(flood_time - base_time) * 1e3:.1f} ms)")
PY
