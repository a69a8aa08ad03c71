#!/usr/bin/env bash
# The Windows TLS client (system/tls_win.cpp, SChannel) under Wine, worked
# alone by qk-tls-check.exe of the arch under test against BIND's
# DNS-over-TLS servers (tests/data/bind_dot.sh) and scripted ones: each
# certificate fault with its own reason and never an answer, the roots of a
# file, the pin, a plain server and a silent one held to the deadline, the
# SNI and ALPN offered, each query in a TLS record of its own, a server that
# closes after the handshake, and no TLS on Windows XP and Vista; and the
# window and querka-cli.exe of that arch over tls://, with their answers and
# the reason when a certificate fails.
#
# Wine's SChannel is GnuTLS underneath, and it differs from Windows: it
# negotiates no TLS 1.3 (every row says TLS 1.2, where Windows 11 would say
# 1.3), and it reports every failed handshake as SEC_E_INTERNAL_ERROR, so that
# a server of TLS 1.1 at most fails here as Handshake where Windows reports
# NoCommonVersion. Wine's chain and policy quirks are handled in the client
# itself (see tls_win.cpp) and show in no row.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
: "${QK_TLS_CHECK:=$QK_SOURCE/build/$QK_ARCH/tests/e2e/qk-tls-check.exe}"
: "${QK_CLI:=$QK_SOURCE/build/$QK_ARCH/cli/querka-cli.exe}"
for program in "$QK_TLS_CHECK" "$QK_CLI"; do
  [ -f "$program" ] || qk_die "no $program: build the $QK_ARCH preset first"
done
qk_start_x  # before any Wine program: the session's desktop takes the display it sees first
qk_start_bind_dot

# qk-tls-check's lines, without the handshake's time; Wine's own complaints
# on stderr go to the artifacts.
tls_check() {
  "$QK_WINE" "$QK_TLS_CHECK" "$@" 2>>"$QK_ARTIFACTS/tls_check.stderr" | tr -d '\r' | sed 's/ elapsed_ms=[0-9]*$//'
}
# The two replies of a connection that held: querka.test's SOA and its two NS.
replies=$'reply id=5101 rcode=0 answers=1\nreply id=5102 rcode=0 answers=2'

good=127.80.0.1 wrong=127.80.0.2 expired=127.80.0.3 self=127.80.0.4 by_ip=127.80.0.5 tls12=127.80.0.6 plain=127.80.0.7
pin_of() { openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -r | cut -d' ' -f1; }
good_pin="$(pin_of "$QK_DOT/good.pem")"
self_pin="$(pin_of "$QK_DOT/self.pem")"
ca="ca=$(qk_winpath "$QK_DOT/ca.pem")"

# check LABEL EXPECTED ADDRESS PORT QNAME [ARGUMENT...]: the handshake's
# line is "tls EXPECTED", followed by both replies when it held and by
# nothing else when it did not.
check() {
  local label="$1" expected="$2" out want
  shift 2
  out="$(tls_check "$@")" || true
  want="tls $expected"
  [[ $expected == error=None* ]] && want+=$'\n'"$replies"
  [ "$out" = "$want" ] || qk_die "$label: qk-tls-check $* printed"$'\n'"$out"$'\n'"expected"$'\n'"$want"
  echo "ok   $label"
}
# run LABEL EXPECTED ADDRESS [ARGUMENT...]: the same on port 853.
run() { check "$1" "$2" "$3" 853 querka.test "${@:4}"; }

# Before the tests' root is among the system's: a chain to a root that the
# system does not know (Wine: CERT_TRUST_IS_PARTIAL_CHAIN, with status 0 from
# the SSL policy).
run "a root the system does not know" "error=UntrustedRoot version=TLS 1.2 verified=0 pin=-1" $good name=dot.test
qk_trust_dot_root
# Wine takes the new root when it next starts, though under load not always
# at once: a good certificate is tried until it holds (at most five times,
# the wineserver started afresh between), before the rows below each get one
# try.
for _ in 1 2 3 4 5; do
  [[ "$(tls_check "$good" 853 querka.test name=dot.test)" == "tls error=None"* ]] && break
  "$QK_WINESERVER" -k >/dev/null 2>&1 || true
  "$QK_WINESERVER" -w >/dev/null 2>&1 || true
done

# LABEL|EXPECTED|ADDRESS ARGUMENTS
while IFS='|' read -r label expected arguments; do
  [ -z "$label" ] && continue
  # shellcheck disable=SC2086  # the arguments split at their blanks
  run "$label" "$expected" $arguments
done <<ROWS
good, by name|error=None version=TLS 1.2 verified=1 pin=-1|$good name=dot.test
good, by name, IPv6|error=None version=TLS 1.2 verified=1 pin=-1|fd00:53::1 name=dot.test
names are not case-sensitive|error=None version=TLS 1.2 verified=1 pin=-1|$good name=DOT.Test
TLS 1.2 alone|error=None version=TLS 1.2 verified=1 pin=-1|$tls12 name=dot.test
the address in the certificate|error=None version=TLS 1.2 verified=1 pin=-1|$by_ip
an address that the name's certificate lacks|error=NameMismatch version=TLS 1.2 verified=0 pin=-1|$good
a name that the address's certificate lacks|error=NameMismatch version=TLS 1.2 verified=0 pin=-1|$by_ip name=dot.test
wrong name|error=NameMismatch version=TLS 1.2 verified=0 pin=-1|$wrong name=dot.test
a parent name|error=NameMismatch version=TLS 1.2 verified=0 pin=-1|$good name=test
expired|error=Expired version=TLS 1.2 verified=0 pin=-1|$expired name=dot.test
self-signed|error=UntrustedRoot version=TLS 1.2 verified=0 pin=-1|$self name=dot.test
the roots of a file|error=None version=TLS 1.2 verified=1 pin=-1|$good name=dot.test $ca
the file's roots replace the system's|error=UntrustedRoot version=TLS 1.2 verified=0 pin=-1|$good name=dot.test ca=$(qk_winpath "$QK_DOT/self.pem")
a self-signed certificate as the file's root|error=None version=TLS 1.2 verified=1 pin=-1|$self name=dot.test ca=$(qk_winpath "$QK_DOT/self.pem")
no file of roots|error=BadCaFile version=- verified=0 pin=-1|$good name=dot.test ca=$(qk_winpath "$QK_DOT/none.pem")
a file without roots|error=BadCaFile version=- verified=0 pin=-1|$good name=dot.test ca=$(qk_winpath "$QK_DOT/good.key")
pin alone|error=None version=TLS 1.2 verified=0 pin=1|$good name=dot.test pin=$good_pin
pin alone, self-signed|error=None version=TLS 1.2 verified=0 pin=1|$self name=dot.test pin=$self_pin
pin alone, wrong name's key|error=PinMismatch version=TLS 1.2 verified=0 pin=0|$wrong name=dot.test pin=$good_pin
pin and roots|error=None version=TLS 1.2 verified=1 pin=1|$good name=dot.test pin=$good_pin $ca
pin and roots, self-signed|error=UntrustedRoot version=TLS 1.2 verified=0 pin=1|$self name=dot.test pin=$self_pin $ca
insecure, self-signed|error=None version=TLS 1.2 verified=0 pin=-1|$self name=dot.test insecure
ROWS

# The window over tls://: the answers, the status line naming the server as
# written (BIND turns the order of the records from one reply to the next,
# so the lists are not compared), the tooltip's first line with the version, the name checked and
# the result; a certificate that fails: the "Connection Problem" box with the
# reason, and the same reason in the tooltip.
qk_start_querka
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_DOMAIN "querka.test"
set IDC_SERVER "tls://127.80.0.1#dot.test"
click IDC_LOOKUP
timed IDC_STATUS "Results From tls://127.80.0.1#dot.test"
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS "TLS 1.2 to 127.80.0.1, certificate of dot.test verified" tip-line
qk_screenshot tls-window "Querka 1.3"
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_SERVER "tls://127.80.0.5"
click IDC_LOOKUP
timed IDC_STATUS "Results From tls://127.80.0.5"
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS "TLS 1.2 to 127.80.0.5, certificate of 127.80.0.5 verified" tip-line
for row in "$self#dot.test|The server's certificate does not lead to a trusted root" \
  "$wrong#dot.test|The server's certificate is not for the name or address checked" \
  "$expired#dot.test|The server's certificate has expired or is not yet valid"; do
  server="${row%%|*}" reason="${row#*|}"
  qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_SERVER "tls://$server"
click IDC_LOOKUP
box "Connection Problem" "$reason"
expect IDC_MX_SERVERS ""
expect IDC_STATUS "Network Failed"
SCRIPT
  qk_hover "Querka 1.3" IDC_STATUS "TLS 1.2 to ${server%%#*}: $reason" tip-line
done
qk_drive <<'SCRIPT'
window "Querka 1.3"
close
gone
SCRIPT
qk_expect_exit 0

# querka-cli.exe over tls://, with its TLS options: the Transport line of
# each, the answers when the check held, and when it failed exit 3 with the
# reason on stderr and no answer.
pin64_of() { openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64; }
self_pin64="$(pin64_of "$QK_DOT/self.pem")"
root_file="$(qk_winpath "$QK_DOT/ca.pem")" self_file="$(qk_winpath "$QK_DOT/self.pem")"
untrusted="The server's certificate does not lead to a trusted root"
# LABEL|EXIT|TRANSPORT LINE|SERVER AND OPTIONS
while IFS='|' read -r label code transport arguments; do
  [ -z "$label" ] && continue
  status=0
  # shellcheck disable=SC2086  # the arguments split at their blanks
  out="$("$QK_WINE" "$QK_CLI" querka.test $arguments 2>"$QK_TMP/cli.err" | tr -d '\r')" || status=$?
  err="$(tr -d '\r' <"$QK_TMP/cli.err")"
  ((status == code)) || qk_die "querka-cli $label: exit $status, expected $code; $err"
  grep -qxF "Transport: $transport" <<<"$out" || qk_die "querka-cli $label: $out"
  if ((code == 0)); then
    grep -qx "  192.0.2.10" <<<"$out" || qk_die "querka-cli $label: no address in $out"
  else
    grep -qxF "Connection Problem: ${transport#*: }" <<<"$err" || qk_die "querka-cli $label: stderr $err"
    grep -q "192.0.2" <<<"$out" && qk_die "querka-cli $label showed an answer: $out"
  fi
  echo "ok   querka-cli $label"
done <<ROWS
by name|0|TLS 1.2 to $good, certificate of dot.test verified|tls://$good#dot.test
by address|0|TLS 1.2 to $by_ip, certificate of $by_ip verified|tls://$by_ip
self-signed|3|TLS 1.2 to $self: $untrusted|tls://$self#dot.test
--tls-ca|0|TLS 1.2 to $good, certificate of dot.test verified|tls://$good#dot.test --tls-ca $root_file
--tls-ca in place of the system's roots|3|TLS 1.2 to $good: $untrusted|tls://$good#dot.test --tls-ca $self_file
--tls-pin alone, self-signed|0|TLS 1.2 to $self, key matches the pin|tls://$self#dot.test --tls-pin $self_pin64
--tls-pin of another key|3|TLS 1.2 to $good: The server's key does not match the pin|tls://$good#dot.test --tls-pin $self_pin64
--tls-insecure, self-signed|0|TLS 1.2 to $self, certificate not checked|tls://$self#dot.test --tls-insecure
ROWS
# JSON's tls object, the pin and the file's roots both held.
good_pin64="$(pin64_of "$QK_DOT/good.pem")"
tls_json="$("$QK_WINE" "$QK_CLI" --json querka.test "tls://$good#dot.test" --tls-ca "$root_file" --tls-pin "$good_pin64" |
  tr -d '\r' | python3 -c 'import json, sys; d = json.load(sys.stdin); print(json.dumps([d["transport"], d["port"], d["tls"]], sort_keys=True))')"
want='["tls", 853, {"authentication_name": "dot.test", "error": null, "pin_matched": true, "verified": true, "version": "TLS 1.2"}]'
[ "$tls_json" = "$want" ] || qk_die "querka-cli --json: $tls_json"
echo "ok   querka-cli --json: $tls_json"

# A plain DNS server on 853 (it takes the hello for the length of a message
# and waits for the rest) and one that accepts and never answers: TimedOut
# at the deadline, not before, with room for a slow machine after it.
python3 -c '
import socket, time
s = socket.socket()
s.bind(("127.80.0.8", 853))
s.listen(1)
print("ready", flush=True)
held = s.accept()[0]
time.sleep(60)' >"$QK_TMP/silent.out" &
QK_PIDS+=($!)
for _ in $(seq 50); do [ -s "$QK_TMP/silent.out" ] && break; sleep 0.1; done
for server in $plain 127.80.0.8; do
  line="$("$QK_WINE" "$QK_TLS_CHECK" "$server" 853 querka.test name=dot.test seconds=3 2>/dev/null | tr -d '\r')" || true
  [[ $line == "tls error=TimedOut version=- verified=0 pin=-1 elapsed_ms="* ]] || qk_die "$server: $line"
  ms=${line##*=}
  ((ms >= 3000 && ms <= 5000)) || qk_die "$server: TimedOut after $ms ms, not at the 3000 ms deadline"
  echo "ok   $server on 853 without TLS: TimedOut at the deadline ($ms ms)"
done

# A server of TLS 1.1 at most: refused, never answered (Windows: NoCommonVersion).
openssl s_server -quiet -accept 127.80.0.9:8853 -cert "$QK_DOT/good.pem" -key "$QK_DOT/good.key" -tls1_1 \
  -cipher 'DEFAULT@SECLEVEL=0' </dev/zero >/dev/null 2>&1 &
QK_PIDS+=($!)
sleep 0.5
out="$(tls_check 127.80.0.9 8853 querka.test name=dot.test seconds=5)" || true
[[ $out == "tls error=Handshake version=- verified=0 pin=-1" || $out == "tls error=NoCommonVersion"* ]] ||
  qk_die "a TLS 1.1 server: $out"
echo "ok   a TLS 1.1 server: refused ($out)"

# dot_responder.py MODE: the scripted server, once it listens; its output
# goes to $QK_TMP/responder.out.
responder() {
  : >"$QK_TMP/responder.out"
  python3 "$QK_SOURCE/tests/integration/dot_responder.py" "$QK_DOT" 127.80.0.9 853 "$1" >"$QK_TMP/responder.out" &
  QK_PIDS+=($!)
  RESPONDER=$!
  for _ in $(seq 50); do grep -q ready "$QK_TMP/responder.out" && return 0; sleep 0.1; done
  qk_die "dot_responder.py did not start"
}
# hello SNI ALPN ADDRESS [ARGUMENT...]: what the client's hello carried.
hello() {
  local want="sni=$1 alpn=$2"
  shift 2
  responder hello
  tls_check 127.80.0.9 853 querka.test "$@" seconds=5 >/dev/null || true
  wait "$RESPONDER" || true
  grep -qx "$want" "$QK_TMP/responder.out" || qk_die "hello $*: $(grep -v ready "$QK_TMP/responder.out")"
  echo "ok   hello ${*:-by address} on $(cat "$QK_TMP/version"): $want"
}
# Windows 7 has no ALPN in SChannel; 8.1 and later offer "dot". SNI carries
# the name, never an address.
echo "Windows 7" >"$QK_TMP/version"
hello dot.test - name=dot.test
qk_windows_version win10
echo "Windows 10" >"$QK_TMP/version"
hello dot.test dot name=dot.test
hello - dot

# Each query in a TLS record of its own: the server reads two records of one
# query each (and answers each twice, a wrong ID first). qk-tls-check pads
# nothing; the lookup's padding is the lookup's test.
responder wrong-id
tls_check 127.80.0.9 853 querka.test name=dot.test "$ca" seconds=5 >/dev/null || true
wait "$RESPONDER" || true
grep -Eqx "records=2 messages=2( .*)?" "$QK_TMP/responder.out" ||
  qk_die "the two queries' records: $(grep -v ready "$QK_TMP/responder.out")"
echo "ok   two queries, two TLS records"

# A server that closes once the handshake has ended: the stream ends, and no
# reply is made up.
responder close
out="$(tls_check 127.80.0.9 853 querka.test name=dot.test "$ca" seconds=5)" && qk_die "a server that closes: exit 0"
[ "$out" = "tls error=None version=TLS 1.2 verified=1 pin=-1" ] || qk_die "a server that closes: $out"
wait "$RESPONDER" || true
echo "ok   a server that closes after the handshake: no reply"

# Windows XP and Vista cannot make TLS 1.2 connections: refused before the
# hello, in the window with a Connection Problem box.
for version in winxp vista; do
  qk_windows_version $version
  run "no TLS 1.2 on $version" "error=NoTls12 version=- verified=0 pin=-1" $good name=dot.test
done
# The window says so, and sends nothing.
qk_start_querka
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_DOMAIN "querka.test"
set IDC_SERVER "tls://$good#dot.test"
click IDC_LOOKUP
box "Connection Problem" "This Windows cannot make TLS 1.2 connections"
expect IDC_STATUS "Network Failed"
close
gone
SCRIPT
qk_expect_exit 0
