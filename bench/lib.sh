# shellcheck shell=bash source-path=SCRIPTDIR
# What the timing scripts of bench/ share: their private network, the test
# name server and the relays in front of it. Sourced by a script that has set
# `set -euo pipefail`:
#
#   source "$(dirname "$0")/lib.sh"
#   qk_bench_need "$cli"            # each program must be built
#   qk_bench_isolate "$0" "$@"      # from here on inside the namespaces
#   qk_bench_start_nsd 127.53.9.1   # a temporary folder, stopped at exit
#   qk_bench_start_relay 127.53.9.2 127.53.9.1 0.05
#   qk_bench_copy "$cli"            # runs $QK_TMP/querka-cli from here on
#
# Inside the namespaces nothing leaves the machine: the only network is a
# private loopback, with the test resolv.conf and hosts file in place of the
# machine's (tests/integration/run_isolated.sh).

QK_BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
QK_BENCH_SOURCE="$(cd "$QK_BENCH_DIR/.." && pwd)"

# Stops with a word on how to build each PROGRAM that is not there.
qk_bench_need() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "no $program: build the native preset first" >&2; exit 1; }
  done
}

# Runs the script again with ARGUMENTS inside private network and mount
# namespaces (root, or unprivileged user namespaces), with the environment as
# it is; returns only there. Settings that name programs should be exported
# as absolute paths first.
qk_bench_isolate() {
  [ -z "${QK_BENCH_INSIDE:-}" ] || return 0
  QK_BENCH_INSIDE=1 exec bash "$QK_BENCH_SOURCE/tests/integration/run_isolated.sh" \
    "$QK_BENCH_SOURCE/tests/integration/resolv.conf" "$QK_BENCH_SOURCE/tests/integration/hosts" bash "$@"
}

qk_bench_stop() {
  local pid
  for pid in "${QK_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${QK_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$QK_TMP"
}

# The NSD of the integration and end-to-end tests with their zones
# (tests/data), on port 53 of ADDRESS (several separated by commas), in a
# temporary folder QK_TMP; it and everything started here end with the script.
qk_bench_start_nsd() {
  if [ -z "${QK_TMP:-}" ]; then
    QK_TMP="$(mktemp -d /tmp/qk-bench.XXXXXX)"
    # shellcheck source=../tests/e2e/lib.sh
    source "$QK_BENCH_SOURCE/tests/e2e/lib.sh"
    trap qk_bench_stop EXIT
  fi
  qk_start_nsd "$1"
}

# udp_relay.py on port 53 of LISTEN in front of UPSTREAM, DELAY seconds each
# way, no loss; returns once it listens.
qk_bench_start_relay() {
  local listen="$1" upstream="$2" delay="$3" _
  local out="$QK_TMP/relay-$listen"
  python3 "$QK_BENCH_DIR/udp_relay.py" --listen "$listen" --upstream "$upstream" --delay "$delay" >"$out" 2>&1 &
  QK_PIDS+=($!)
  for _ in $(seq 50); do
    [ "$(head -n 1 "$out")" != ready ] || return 0
    sleep 0.1
  done
  cat "$out" >&2
  echo "the relay on $listen did not start" >&2
  exit 1
}

# Copies PROGRAM into QK_TMP, so that a rebuild meanwhile does not change what
# is measured, and says which build it is.
qk_bench_copy() {
  local copy
  copy="$QK_TMP/$(basename "$1")"
  cp -p "$1" "$copy"
  echo "$(basename "$1"): $1 (sha256 $(sha256sum "$copy" | cut -c1-16), built $(date -u -r "$copy" '+%Y-%m-%d %H:%M UTC'))"
}
