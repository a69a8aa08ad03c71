#!/usr/bin/env bash
# DNS over TLS on a link of 100 ms round trips: querka-cli against kdig +tls
# and dig +tls, each asking A, MX and AAAA of querka.test from BIND
# (tests/data/bind_dot.sh) through bench/tcp_relay.py, which counts the
# connections each makes. Prints, per command, the median, fastest and
# slowest wall time of ROUNDS runs and the connections of one run.
# Usage: bench/dot_relay.sh [ROUNDS]   (after the native preset's build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rounds="${1:-15}"
cli="$QK_BENCH_SOURCE/build/native/cli/querka-cli"
qk_bench_need "$cli"
qk_bench_isolate "$0" "$@"

QK_TMP="$(mktemp -d /tmp/qk-bench.XXXXXX)"
QK_PIDS=()
trap qk_bench_stop EXIT
bash "$QK_BENCH_SOURCE/tests/data/bind_dot.sh" "$QK_TMP/dot" >/dev/null 2>&1 &
QK_PIDS+=($!)
for _ in $(seq 100); do
  dig +tries=1 +time=1 -p 853 @127.80.0.7 querka.test SOA +short >/dev/null 2>&1 && break
  sleep 0.1
done
# 127.80.1.1 in front of BIND's TLS 1.2 and 1.3, 127.80.1.2 of its TLS 1.2
# alone; one relay process counts the connections of both in turn.
ip addr replace 127.80.1.1/32 dev lo
ip addr replace 127.80.1.2/32 dev lo
mkfifo "$QK_TMP/relay-in" "$QK_TMP/relay12-in"
python3 "$QK_BENCH_DIR/tcp_relay.py" --listen 127.80.1.1:853 --upstream 127.80.0.1:853 --delay 0.05 \
  <"$QK_TMP/relay-in" >"$QK_TMP/relay-out" 2>&1 &
QK_PIDS+=($!)
python3 "$QK_BENCH_DIR/tcp_relay.py" --listen 127.80.1.2:853 --upstream 127.80.0.6:853 --delay 0.05 \
  <"$QK_TMP/relay12-in" >"$QK_TMP/relay12-out" 2>&1 &
QK_PIDS+=($!)
exec 3>"$QK_TMP/relay-in" 4>"$QK_TMP/relay12-in"
for _ in $(seq 50); do [ "$(head -n 1 "$QK_TMP/relay-out")" = ready ] && break; sleep 0.1; done
qk_bench_copy "$cli"
ca="$QK_TMP/dot/ca.pem"

# The connections through both relays since the last count.
connections() {
  local total=0 fd out lines before
  for fd in 3 4; do
    out="$QK_TMP/relay-out"
    [ "$fd" = 3 ] || out="$QK_TMP/relay12-out"
    before="$(wc -l <"$out")"
    echo count >&"$fd"
    for _ in $(seq 50); do
      lines="$(wc -l <"$out")"
      [ "$lines" -gt "$before" ] && break
      sleep 0.02
    done
    total=$((total + $(tail -n 1 "$out")))
  done
  echo "$total"
}

measure() {
  local name="$1"
  shift
  "$@" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; "$@" >&2 || true; exit 1; }
  sleep 0.3
  connections >/dev/null
  "$@" >/dev/null 2>&1
  sleep 0.3
  local opened
  opened="$(connections)"
  local times=()
  for _ in $(seq "$rounds"); do
    local start end
    start="$(date +%s%N)"
    "$@" >/dev/null 2>&1
    end="$(date +%s%N)"
    times+=("$(((end - start) / 1000))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" -v opened="$opened" '
    { t[NR] = $1 }
    END { printf "| %s | %.1f ms | %.1f ms | %.1f ms | %d |\n", name, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000, opened }'
}

echo "| command ($rounds rounds each) | median | fastest | slowest | connections |"
echo "|---|---|---|---|---|"
measure "querka-cli tls://127.80.1.1#dot.test" "$QK_TMP/querka-cli" --tls-ca "$ca" querka.test 'tls://127.80.1.1#dot.test'
measure "querka-cli, TLS 1.2" "$QK_TMP/querka-cli" --tls-ca "$ca" querka.test 'tls://127.80.1.2#dot.test'
measure "kdig +tls A MX AAAA" kdig @127.80.1.1 +tls-ca="$ca" +tls-hostname=dot.test querka.test A querka.test MX querka.test AAAA
measure "kdig +tls +keepopen A MX AAAA" kdig @127.80.1.1 +tls-ca="$ca" +tls-hostname=dot.test +keepopen querka.test A querka.test MX querka.test AAAA
measure "dig +tls A MX AAAA" dig @127.80.1.1 +tls-ca="$ca" +tls-hostname=dot.test +tries=1 querka.test A querka.test MX querka.test AAAA
