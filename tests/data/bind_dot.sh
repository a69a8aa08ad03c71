#!/bin/sh
# Runs BIND 9.18 in the foreground as a DNS-over-TLS server on loopback,
# serving the zone querka.test of tests/data/zones, with the certificates of
# dot_certs.sh, its configuration, logs and state in FOLDER. On port 853:
#   127.80.0.1, fd00:53::1   good.pem (dot.test), TLS 1.2 and 1.3
#   127.80.0.2               wrong.pem (other.test)
#   127.80.0.3               expired.pem
#   127.80.0.4               self.pem (self-signed)
#   127.80.0.5               ip.pem (the address 127.80.0.5)
#   127.80.0.6               good.pem, TLS 1.2 alone
#   127.80.0.7               plain DNS, over UDP and TCP, without TLS
# Nothing listens on port 53. BIND listens only on the addresses of an
# interface, so the script gives the loopback 127.80.0.1 to 127.80.0.7 (and
# fd00:53::1) first: it is for the tests' private network namespaces only,
# which wait for its answers themselves.
# Usage: bind_dot.sh FOLDER [NAMED]
set -eu
folder="$1"
named="${2:-$(command -v named || echo /usr/sbin/named)}"
data="$(cd "$(dirname "$0")" && pwd)"
sh "$data/dot_certs.sh" "$folder"
for n in 1 2 3 4 5 6 7; do ip addr replace "127.80.0.$n/32" dev lo; done
ip -6 addr replace fd00:53::1/128 dev lo nodad
tls() {
  printf 'tls %s {\n  key-file "%s/%s.key";\n  cert-file "%s/%s.pem";\n%s};\n' "$1" "$folder" "$2" "$folder" "$2" "${3:-}"
}
{
  tls good good
  tls wrong wrong
  tls expired expired
  tls self self
  tls ip ip
  tls tls12 good '  protocols { TLSv1.2; };
'
  cat <<CONF
options {
  directory "$folder";
  pid-file "$folder/named.pid";
  session-keyfile "$folder/session.key";
  managed-keys-directory "$folder";
  recursion no;
  dnssec-validation no;
  notify no;
  listen-on port 853 tls good { 127.80.0.1; };
  listen-on port 853 tls wrong { 127.80.0.2; };
  listen-on port 853 tls expired { 127.80.0.3; };
  listen-on port 853 tls self { 127.80.0.4; };
  listen-on port 853 tls ip { 127.80.0.5; };
  listen-on port 853 tls tls12 { 127.80.0.6; };
  listen-on port 853 { 127.80.0.7; };
  listen-on-v6 port 853 tls good { fd00:53::1; };
};
zone "querka.test" {
  type primary;
  file "$data/zones/querka.test.zone";
};
CONF
} >"$folder/named.conf"
exec "$named" -g -c "$folder/named.conf" 2>"$folder/named.log"
