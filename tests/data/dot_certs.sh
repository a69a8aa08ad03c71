#!/bin/sh
# Makes the certificates of the DNS-over-TLS tests in FOLDER with openssl:
# a root of the tests' own (ca.pem) and, each with its key NAME.key,
#   good.pem     dot.test, from the root
#   wrong.pem    other.test, from the root
#   expired.pem  dot.test, from the root, valid only in January 2020
#   self.pem     dot.test, signed by its own key
#   ip.pem       the address 127.80.0.5 and no name, from the root
# Keys are P-256, so that making them takes no time. Nothing is made again
# when FOLDER/ca.pem exists.
# Usage: dot_certs.sh FOLDER
set -eu
folder="$1"
[ -f "$folder/ca.pem" ] && exit 0
mkdir -p "$folder"
cd "$folder"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }

key ca
openssl req -x509 -new -key ca.key -out ca.pem -days 3650 -subj "/CN=Querka Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# openssl ca signs with the dates given, the past ones too.
mkdir -p db
: >db/index.txt
echo 1000 >db/serial
cat >ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = $PWD/db/index.txt
serial = $PWD/db/serial
new_certs_dir = $PWD/db
certificate = $PWD/ca.pem
private_key = $PWD/ca.key
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
CNF
# sign NAME SUBJECT_ALT_NAME [openssl ca's date options]
sign() {
  name="$1"
  san="$2"
  shift 2
  key "$name"
  openssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=${san#*:}" -addext "subjectAltName=$san" \
    -addext "basicConstraints=CA:FALSE" -addext "extendedKeyUsage=serverAuth" 2>/dev/null
  openssl ca -batch -config ca.cnf -notext -in "$name.csr" -out "$name.pem" "$@" 2>/dev/null
}
sign good DNS:dot.test -days 3650
sign wrong DNS:other.test -days 3650
sign expired DNS:dot.test -startdate 20200101000000Z -enddate 20200201000000Z
sign ip IP:127.80.0.5 -days 3650
key self
openssl req -x509 -new -key self.key -out self.pem -days 3650 -subj "/CN=dot.test" \
  -addext "subjectAltName=DNS:dot.test" 2>/dev/null
