#!/bin/sh
# Runs a test program in private network and mount namespaces: it gets a
# loopback of its own, on which nothing can leak out or collide with another
# run, and sees the test resolver configuration and hosts file in place of the
# machine's. Besides 127.0.0.0/8 and ::1 the loopback carries IPv6 addresses
# of the tests' own, without duplicate detection so that they are usable at
# once: fd00:53::1 and the link-local fe80::53, where the test name server
# listens too, and fd00:53::9, where nothing listens.
# Usage: run_isolated.sh RESOLV_CONF HOSTS PROGRAM [ARGUMENT...]
# Without root, a user namespace gives the run the rights it needs inside.
map=
[ "$(id -u)" -eq 0 ] || map=--map-root-user
exec unshare $map -m -n -- sh -c '
  set -e
  ip link set lo up
  ip -6 addr add fd00:53::1/128 dev lo nodad
  ip -6 addr add fd00:53::9/128 dev lo nodad
  ip -6 addr add fe80::53/64 dev lo nodad
  mount --bind "$0" /etc/resolv.conf
  mount --bind "$1" /etc/hosts
  shift
  exec "$@"' "$@"
