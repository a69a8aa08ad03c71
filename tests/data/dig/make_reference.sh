#!/bin/sh
# Writes what dig shows of the queries that querka-cli's tests compare with
# it, one file a query, asked of the test name server in a network namespace
# of its own (as the integration tests run). Run it again when a zone of
# tests/data/zones changes, and check the files in.
# Usage: make_reference.sh
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != --inside ]; then
  exec sh "$here/../../integration/run_isolated.sh" "$here/../../integration/resolv.conf" \
    "$here/../../integration/hosts" sh "$0" --inside
fi
folder="$(mktemp -d)"
sh "$here/../nsd.sh" 127.53.0.1 "$folder" >/dev/null 2>&1 &
nsd=$!
trap 'kill $nsd; rm -rf "$folder"' EXIT
tries=0
until dig +short +time=1 +tries=1 @127.53.0.1 querka.test >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "NSD does not answer" >&2; exit 1; }
  sleep 0.2
done
ask() {
  name="$1"
  shift
  dig +nosplit @127.53.0.1 "$@" >"$here/$name"
}
# --short, the window's queries: each reply's answers in turn.
ask short_zone.txt +short querka.test A querka.test MX querka.test AAAA
ask short_alias.txt +short ftp.querka.test A ftp.querka.test MX ftp.querka.test AAAA
ask short_nomx.txt +short nomx.querka.test A nomx.querka.test MX nomx.querka.test AAAA
ask short_reverse.txt +short -x 192.0.2.65
# --short with -t: a record of each form, in the order asked.
ask short_types.txt +short rr.test SOA rr.test HINFO rr.test MX rr.test TXT rr.test LOC rr.test NAPTR \
  rr.test CERT rr.test CAA rr.test SSHFP rr.test DNSKEY rr.test RRSIG rr.test NSEC rr.test ZONEMD \
  rr.test HTTPS rr.test EUI48 rr.test TYPE65280
ask short_dnssec.txt +short +dnssec www.signed.test A www.signed.test MX www.signed.test AAAA
# --dnssec: the records of the answer and of the authority section, as they
# come, each section in a file of its own.
sections() {
  base="$1"
  shift
  ask "$base.answer.txt" +dnssec +noall +answer "$@"
  ask "$base.authority.txt" +dnssec +noall +authority "$@"
}
sections dnssec_answer signed.test A
sections dnssec_alias www.signed.test A
sections dnssec_nsec nosuch.signed.test A
sections dnssec_nsec3 nosuch.nsec3.test A
sections dnssec_nodata nsec3.test MX
# --nsid: the OPT record's NSID line.
dig +nsid +noall +comments @127.53.0.1 querka.test | grep '^; NSID: ' >"$here/nsid.txt"
