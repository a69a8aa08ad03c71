#!/bin/sh
# Runs a test program in private network and mount namespaces: it gets a
# loopback of its own, on which nothing can leak out or collide with another
# run, and sees the test resolver configuration in place of the machine's.
# Usage: run_isolated.sh RESOLV_CONF PROGRAM [ARGUMENT...]
# Without root, a user namespace gives the run the rights it needs inside.
map=
[ "$(id -u)" -eq 0 ] || map=--map-root-user
exec unshare $map -m -n -- sh -c '
  set -e
  ip link set lo up
  mount --bind "$0" /etc/resolv.conf
  exec "$@"' "$@"
