#!/usr/bin/env bash
# Times querka-cli against dig and against floor_lookup (a minimal static C
# program) for the same A and MX lookups, against the test NSD on a private
# loopback (nothing leaves the machine), alternating the commands, and prints
# the ratios of their median wall times.
#
#   bash bench/cli_vs_dig.sh [ROUNDS] [NAME]      (default 200 rounds, querka.test)
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli), FLOOR_LOOKUP
# the floor program (default build/native/bench/floor_lookup). Needs
# the right to make namespaces (root, or unprivileged user namespaces).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rounds="${1:-200}"
name="${2:-querka.test}"
cli="$(realpath "${QUERKA_CLI:-$QK_BENCH_SOURCE/build/native/cli/querka-cli}")"
floor="$(realpath "${FLOOR_LOOKUP:-$QK_BENCH_SOURCE/build/native/bench/floor_lookup}")"
server=127.53.9.1
qk_bench_need "$cli" "$floor"
export QUERKA_CLI="$cli" FLOOR_LOOKUP="$floor"
qk_bench_isolate "$0" "$@"

# The NSD of the integration and end-to-end tests, with their zones (tests/data).
qk_bench_start_nsd "$server"

python3 - "$rounds" "$cli" "$floor" "$name" "$server" <<'PY'
import statistics
import subprocess
import sys
import time

rounds, cli, floor, name, server = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
commands = {
    "querka-cli": [cli, name, server],
    # The same two exchanges by a static C program that reads no record.
    "floor": [floor, name, server],
    "dig": ["dig", "@" + server, name, "A", name, "MX", "+tries=1"],
    # What starting any (dynamically linked) program costs here.
    "true": ["true"],
}
times = {label: [] for label in commands}


def run(label):
    start = time.perf_counter()
    done = subprocess.run(commands[label], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    elapsed = time.perf_counter() - start
    out = done.stdout.decode(errors="replace")
    # Each must have read both replies; a failed lookup is no figure.
    if done.returncode != 0 or (label == "dig" and out.count("status: NOERROR") != 2) or (
            label == "querka-cli" and "Preference" not in out) or (
            label == "floor" and out.count("rcode 0") != 2):
        sys.exit(f"{label} failed:\n{out}")
    times[label].append(elapsed)


for label in commands:  # warm the caches once, untimed
    run(label)
    times[label].clear()
for i in range(rounds):
    order = ("querka-cli", "floor", "dig", "true") if i % 2 == 0 else ("dig", "floor", "querka-cli", "true")
    for label in order:
        run(label)

print(f"{rounds} rounds each, {name} A and MX against {server}")
for label, values in times.items():
    q = statistics.quantiles(values, n=10)
    print(f"  {label:10s} median {statistics.median(values) * 1e3:7.3f} ms"
          f"   p10 {q[0] * 1e3:7.3f} ms   p90 {q[-1] * 1e3:7.3f} ms")
ratio = statistics.median(times["querka-cli"]) / statistics.median(times["dig"])
print(f"  querka-cli / dig median ratio: {ratio:.3f} (target <= 0.5)")
ratio = statistics.median(times["querka-cli"]) / statistics.median(times["floor"])
print(f"  querka-cli / floor median ratio: {ratio:.3f} (target <= 1.3)")
PY
