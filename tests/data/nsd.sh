#!/bin/sh
# Runs NSD in the foreground on port 53 of ADDRESS (IPv4 or IPv6; several
# separated by commas) with every zone of tests/data/zones (zone NAME from
# NAME.zone), its configuration, logs and state in FOLDER. The integration
# tests and the end-to-end harness start their test server with it; they wait
# for its answers themselves.
# Usage: nsd.sh ADDRESS[,ADDRESS...] FOLDER [NSD]
# QUERKA_ZONES names another folder of zone files to serve instead.
# NSD drops to no user (a user namespace may have none to drop to).
set -eu
address="$1"
folder="$2"
nsd="${3:-$(command -v nsd || echo /usr/sbin/nsd)}"
zones="$(cd "${QUERKA_ZONES:-$(dirname "$0")/zones}" && pwd)"
mkdir -p "$folder"
{
  cat <<CONF
server:
CONF
  for one in $(echo "$address" | tr ',' ' '); do printf '  ip-address: %s\n' "$one"; done
  cat <<CONF
  port: 53
  username: ""
  chroot: ""
  database: ""
  zonesdir: "$zones"
  zonelistfile: "$folder/zone.list"
  xfrdfile: "$folder/xfrd.state"
  xfrdir: "$folder"
  pidfile: "$folder/nsd.pid"
  logfile: "$folder/nsd.log"
  server-count: 1
  verbosity: 1
  # The server's identifier, for the tests of NSID (RFC 5001).
  nsid: "ascii_ns1.querka.test"
  # Every query answered: the runs of many lookups ask thousands a second
  # from one address, which the response rate limit would drop or truncate.
  rrl-ratelimit: 0
  rrl-whitelist-ratelimit: 0
remote-control:
  control-enable: no
CONF
  for zone in "$zones"/*.zone; do
    printf 'zone:\n  name: "%s"\n  zonefile: "%s"\n' "$(basename "$zone" .zone)" "$zone"
  done
} >"$folder/nsd.conf"
exec "$nsd" -d -c "$folder/nsd.conf"
