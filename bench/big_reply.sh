#!/usr/bin/env bash
# Times lookups of a name whose replies do not fit 512 bytes,
# big.querka.test (60 IPv4 addresses and 40 mail exchangers), over a link
# with a round trip of 200 ms: querka-cli with EDNS (the replies come whole
# in one datagram each), querka-cli --no-edns (plain queries: each cut-short
# reply is asked again over TCP) and dig, all through a user-space relay
# (udp_relay.py for UDP, a TCP forwarder here) that adds 100 ms each way.
# All of it on a private loopback inside network and mount namespaces of its
# own: nothing leaves the machine.
#
#   bash bench/big_reply.sh [N] [NAME]   (default 20 lookups per command, big.querka.test)
#
# The commands alternate, each timed from start to exit, after one untimed
# warm-up each:
#   querka-cli NAME 127.53.9.2
#   querka-cli --no-edns NAME 127.53.9.2
#   dig @127.53.9.2 NAME A    (dig's defaults: EDNS, 1,232 bytes, a cookie)
# The summary gives per command the median, fastest and slowest wall time and
# the median in round trips, and what querka-cli's replies came by (--json:
# sends and TCP per query).
#
# The TCP forwarder holds each chunk of bytes 100 ms in each direction; the
# connection's handshake is the kernel's, on the loopback, and is not
# delayed, so a completion over TCP costs one round trip here where a real
# link adds one more for the handshake.
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli); it is
# copied to a temporary folder first, and the copy runs. Needs the right to
# make namespaces (root, or unprivileged user namespaces).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
rounds="${1:-20}"
name="${2:-big.querka.test}"
cli="$(realpath "${QUERKA_CLI:-$source_dir/build/native/cli/querka-cli}")"
server=127.53.9.1   # NSD
relay=127.53.9.2    # the relay, port 53, UDP and TCP

if [ -z "${QK_BENCH_INSIDE:-}" ]; then
  [ -x "$cli" ] || { echo "no $cli: build the native preset first" >&2; exit 1; }
  command -v dig >/dev/null || { echo "no dig (scripts/install-deps.sh installs it)" >&2; exit 1; }
  QK_BENCH_INSIDE=1 QUERKA_CLI="$cli" exec bash "$source_dir/tests/integration/run_isolated.sh" \
    "$source_dir/tests/integration/resolv.conf" "$source_dir/tests/integration/hosts" \
    bash "$0" "$rounds" "$name"
fi

QK_TMP="$(mktemp -d /tmp/qk-big.XXXXXX)"
cp -p "$cli" "$QK_TMP/querka-cli"
# shellcheck source=../tests/e2e/lib.sh
source "$source_dir/tests/e2e/lib.sh"
stop_all() {
  local pid
  for pid in "${QK_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${QK_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$QK_TMP"
}
trap stop_all EXIT
qk_start_nsd "$server"

echo "querka-cli: $cli (sha256 $(sha256sum "$QK_TMP/querka-cli" | cut -c1-16))"
echo "dig: $(dig -v 2>&1); $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$rounds" "$name" "$QK_TMP/querka-cli" "$server" "$relay" "$here/udp_relay.py" "$QK_TMP" <<'PY'
import json
import os
import queue
import socket
import statistics
import subprocess
import sys
import threading
import time

rounds, name, cli, server, relay, relay_py, tmp = sys.argv[1:8]
rounds = int(rounds)
DELAY = 0.1                       # each way
ROUND_TRIP = 2 * DELAY
COMMANDS = {
    "querka-cli": [cli, "--json", name, relay],
    "querka-cli --no-edns": [cli, "--no-edns", "--json", name, relay],
    "dig": ["dig", "@" + relay, name, "A"],
}
DIG_ENV = dict(os.environ, HOME=tmp)  # no ~/.digrc: dig's defaults


def pump(source, sink):
    """Forwards what SOURCE reads to SINK, each chunk DELAY after it came."""
    chunks = queue.Queue()

    def send():
        while True:
            came, data = chunks.get()
            time.sleep(max(0.0, came + DELAY - time.monotonic()))
            if data is None:
                try:
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                sink.sendall(data)
            except OSError:
                return

    threading.Thread(target=send, daemon=True).start()
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        chunks.put((time.monotonic(), data or None))
        if not data:
            return


def serve_tcp():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((relay, 53))
    listener.listen(16)
    while True:
        client, _ = listener.accept()
        upstream = socket.create_connection((server, 53))
        threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client), daemon=True).start()


threading.Thread(target=serve_tcp, daemon=True).start()
udp = subprocess.Popen([sys.executable, relay_py, "--listen", relay, "--upstream", server,
                        "--delay", str(DELAY)], stdout=subprocess.PIPE, text=True)
if udp.stdout.readline().strip() != "ready":
    sys.exit("the relay did not start")


def run(label):
    start = time.perf_counter()
    done = subprocess.run(COMMANDS[label], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60,
                          env=DIG_ENV if label == "dig" else None)
    elapsed = time.perf_counter() - start
    out = done.stdout.decode(errors="replace")
    if label == "dig":
        if done.returncode != 0 or "status: NOERROR" not in out:
            sys.exit(f"dig failed: {out}")
        return elapsed, "TC" if " tc" in out.split("flags:")[1].split(";")[0] else "UDP"
    doc = json.loads(out)
    if doc["outcome"] != "reply" or len(doc["ip_addresses"]) == 0:
        sys.exit(f"{label} failed: {out}")
    how = " ".join(f"{q['type']}:{q['sends']}{'+TCP' if q['tcp'] else ''}{'' if q['edns'] else '(plain)'}"
                   for q in doc["queries"])
    return elapsed, how


for label in COMMANDS:
    run(label)  # warm-up
times = {label: [] for label in COMMANDS}
ways = {label: {} for label in COMMANDS}
for i in range(rounds):
    order = list(COMMANDS) if i % 2 == 0 else list(COMMANDS)[::-1]
    for label in order:
        elapsed, how = run(label)
        times[label].append(elapsed)
        ways[label][how] = ways[label].get(how, 0) + 1
        print(f"{i + 1:3d}/{rounds} {label:22s} {elapsed:6.3f} s  {how}", file=sys.stderr, flush=True)
udp.terminate()

print(f"\n{name} through a relay at {relay} ({DELAY * 1e3:.0f} ms each way, UDP and TCP) to NSD at {server}; "
      f"{rounds} lookups each")
for label, values in times.items():
    median = statistics.median(values)
    print(f"  {label:22s} median {median:6.3f} s  fastest {min(values):6.3f} s  slowest {max(values):6.3f} s  "
          f"round trips {median / ROUND_TRIP:.2f}   {ways[label]}")
PY
