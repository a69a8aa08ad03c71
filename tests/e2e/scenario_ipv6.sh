#!/usr/bin/env bash
# A system whose only DNS server is at an IPv6 address: the window starts
# with it in the server field, and lookups reach NSD on the IPv6 loopback
# (::1) over UDP, answers larger than 512 bytes too (EDNS); a server
# typed in another text form shows in its short form; a unique-local address
# of the private loopback, where nothing listens, fails at once.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
ip -6 addr add fd00:53::9/128 dev lo nodad
qk_resolv_conf ::1
qk_start_x
qk_start_nsd ::1
qk_start_querka

querka_mx='mail.querka.test (Preference 10)\r\nmail2.querka.test (Preference 20)\r\nbackup.mail.querka.test (Preference 20)'
big_mx="$(seq 1 40 | awk '{printf "mx%02d.big.querka.test (Preference %d)\n", $1, $1}' | paste -sd '|' | sed 's/|/\\r\\n/g')"
big_a="$(seq 1 60 | sed 's/^/198.51.100./' | paste -sd '|' | sed 's/|/\\r\\n/g')"

qk_drive <<SCRIPT
window "Querka 1.3"
expect IDC_SERVER "::1"
expect IDC_STATUS "Using DNS Server ::1"
set IDC_DOMAIN "querka.test"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
timed IDC_STATUS "Results From ::1"  # every query answered, and the time it took
expect IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
SCRIPT
qk_screenshot ipv6-window "Querka 1.3"

qk_drive <<SCRIPT
window "Querka 1.3"
# both answers pass 512 bytes and come whole over UDP (EDNS), from the same IPv6 address
set IDC_DOMAIN "big.querka.test"
set IDC_SERVER "0:0:0:0:0:0:0:1"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$big_mx"
sleep 300  # the AAAA exchange ends the lookup
expect IDC_IP_ADDRESSES "$big_a"
timed IDC_STATUS "Results From ::1"

# nothing listens there: the refusal ends the lookup at once (within the
# wait's 10 s, half the 20 s a silent server would take)
set IDC_SERVER "fd00:53::9"
click IDC_LOOKUP
wait IDC_STATUS "Network Failed"
expect IDC_MX_SERVERS ""

close
gone
SCRIPT
qk_expect_exit 0
