#!/usr/bin/env bash
# Times querka-cli against dig for the same A and MX lookups, against the test
# NSD on a private loopback (nothing leaves the machine), alternating the two
# commands, and prints the ratio of their median wall times.
#
#   bash bench/cli_vs_dig.sh [ROUNDS] [NAME]      (default 200 rounds, querka.test)
#
# QUERKA_CLI names the program (default build/native/cli/querka-cli). Needs
# the right to make namespaces (root, or unprivileged user namespaces).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
rounds="${1:-200}"
name="${2:-querka.test}"
cli="$(realpath "${QUERKA_CLI:-$source_dir/build/native/cli/querka-cli}")"
server=127.53.9.1

if [ -z "${QK_BENCH_INSIDE:-}" ]; then
  [ -x "$cli" ] || { echo "no $cli: build the native preset first" >&2; exit 1; }
  # Private network and mount namespaces, loopback up, the test resolv.conf.
  QK_BENCH_INSIDE=1 QUERKA_CLI="$cli" exec bash "$source_dir/tests/integration/run_isolated.sh" \
    "$source_dir/tests/integration/resolv.conf" bash "$0" "$@"
fi

# The NSD of the integration and end-to-end tests, with their zones (tests/data).
QK_TMP="$(mktemp -d /tmp/qk-bench.XXXXXX)"
# shellcheck source=../tests/e2e/lib.sh
source "$source_dir/tests/e2e/lib.sh"
stop_nsd() {
  local pid
  for pid in "${QK_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${QK_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$QK_TMP"
}
trap stop_nsd EXIT
qk_start_nsd "$server"

python3 - "$rounds" "$cli" "$name" "$server" <<'PY'
import statistics
import subprocess
import sys
import time

rounds, cli, name, server = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {
    "querka-cli": [cli, name, server],
    "dig": ["dig", "@" + server, name, "A", name, "MX", "+tries=1"],
    # What starting any program costs here: the floor under both figures.
    "true": ["true"],
}
times = {label: [] for label in commands}


def run(label):
    start = time.perf_counter()
    done = subprocess.run(commands[label], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    elapsed = time.perf_counter() - start
    out = done.stdout.decode(errors="replace")
    # Both must have read both replies; a failed lookup is no figure.
    if done.returncode != 0 or (label == "dig" and out.count("status: NOERROR") != 2) or (
            label == "querka-cli" and "Preference" not in out):
        sys.exit(f"{label} failed:\n{out}")
    times[label].append(elapsed)


for label in commands:  # warm the caches once, untimed
    run(label)
    times[label].clear()
for i in range(rounds):
    order = ("querka-cli", "dig", "true") if i % 2 == 0 else ("dig", "querka-cli", "true")
    for label in order:
        run(label)

print(f"{rounds} rounds each, {name} A and MX against {server}")
for label, values in times.items():
    q = statistics.quantiles(values, n=10)
    print(f"  {label:10s} median {statistics.median(values) * 1e3:7.3f} ms"
          f"   p10 {q[0] * 1e3:7.3f} ms   p90 {q[-1] * 1e3:7.3f} ms")
ratio = statistics.median(times["querka-cli"]) / statistics.median(times["dig"])
print(f"  querka-cli / dig median ratio: {ratio:.3f} (target <= 0.5)")
PY
