#!/usr/bin/env bash
# Lookups against NSD on a private loopback: the four lists, both fields and
# the status line; IPv6 addresses after the IPv4 ones, and a name with IPv6
# addresses only; a name server with glue of both families; an Expires 68 years ahead (the largest TTL); answers too
# large for a plain datagram, whole in one with EDNS; a name typed in Unicode goes out
# in A-labels; a second lookup empties what the first one left; an empty
# Domain field; Enter and Escape do nothing while the buttons still take
# them; after a lookup every list shows its first entries; entries go to the
# end of a list wherever the user left the caret; Close on the system menu.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
# The test server at an address of the longest form: the status line shows it whole.
server=127.253.253.253
qk_resolv_conf "$server"
qk_start_x
qk_start_nsd "$server"
qk_start_responder 127.53.1.3 slow-mx
qk_start_querka

querka_mx='mail.querka.test (Preference 10)\r\nmail2.querka.test (Preference 20)\r\nbackup.mail.querka.test (Preference 20)'
querka_ns='ns1.querka.test (127.53.0.11, fd00:53::11)\r\nns2.querka.test (127.53.0.12)'

qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_DOMAIN "querka.test"
set IDC_SERVER "$server"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
timed IDC_STATUS "Results From $server"
expect IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
expect IDC_ALIAS_NAMES ""
expect IDC_NAME_SERVERS "$querka_ns"
expires IDC_EXPIRES 3600
expect IDC_NS_ADMIN ""
# every list shows its first entries, also a list of more lines than its box has room for
top-line IDC_IP_ADDRESSES 0
top-line IDC_MX_SERVERS 0
top-line IDC_ALIAS_NAMES 0
top-line IDC_NAME_SERVERS 0
SCRIPT
qk_screenshot main-window "Querka 1.3"

# Sixty addresses and forty mail exchangers: both replies pass 512 bytes and
# come whole, each in one datagram of the 1,232 bytes that EDNS offers.
big_a="$(seq 1 60 | sed 's/^/198.51.100./' | paste -sd '|' | sed 's/|/\\r\\n/g')"
big_mx="$(seq 1 40 | awk '{printf "mx%02d.big.querka.test (Preference %d)\n", $1, $1}' | paste -sd '|' | sed 's/|/\\r\\n/g')"
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_DOMAIN "big.querka.test"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$big_mx"
expect IDC_IP_ADDRESSES "$big_a"
timed IDC_STATUS "Results From $server"
expect IDC_NAME_SERVERS "$querka_ns"

# a name typed in Unicode goes out in A-labels; the results show names as the server sent them
set-wide IDC_DOMAIN " bücher.example "
set IDC_SERVER "127.53.1.3"
click IDC_LOOKUP
wait IDC_MX_SERVERS "mx1.xn--bcher-kva.example (Preference 10)\r\nmx2.xn--bcher-kva.example (Preference 20)"
expect IDC_IP_ADDRESSES "192.0.2.10"
set IDC_SERVER "$server"
SCRIPT
[ "$(sort -u "$QK_TMP/queries-127.53.1.3.log")" = "xn--bcher-kva.example" ] ||
  qk_die "the responder was asked for: $(tr '\n' ' ' <"$QK_TMP/queries-127.53.1.3.log")"
echo "ok   the query asked for xn--bcher-kva.example"

qk_drive <<SCRIPT
window "Querka 1.3"
# an alias chain: everything of the first lookup is gone, first entries have no break before them
set IDC_DOMAIN "ftp.querka.test"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
expect IDC_ALIAS_NAMES "www.querka.test\r\nquerka.test"
expect IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
# the largest TTL there is: Expires lies some 68 years ahead, in local time
# (each lookup ends with its AAAA exchange, just after the lists fill)
sleep 300
set IDC_DOMAIN "maxttl.querka.test"
click IDC_LOOKUP
wait IDC_NS_ADMIN "hostmaster@querka.test"
expect IDC_IP_ADDRESSES "192.0.2.68"
expires IDC_EXPIRES 2147483647
# IPv6 addresses only: the AAAA reply's, and no name servers (the A reply
# carries none for a name without IPv4 addresses)
sleep 300
set IDC_DOMAIN "v6only.querka.test"
click IDC_LOOKUP
wait IDC_IP_ADDRESSES "2001:db8::6"
expect IDC_NS_ADMIN "hostmaster@querka.test"
expect IDC_NAME_SERVERS ""
expires IDC_EXPIRES 3600
# an address as the domain: its host names, under "Host Names"
sleep 300
set IDC_DOMAIN "192.0.2.10"
click IDC_LOOKUP
wait IDC_IP_ADDRESSES "querka.test\r\nweb.querka.test"
expect IDC_ADDRESSES_GROUP "Host Names"
timed IDC_STATUS "Results From $server"
expect IDC_MX_SERVERS ""
expect IDC_NAME_SERVERS "ns1.querka.test"
expires IDC_EXPIRES 3600
# no mail exchanger: the MX reply names the zone's administrator instead;
# both families, IPv4 first; a forward lookup heads its list "IP Addresses" again
set IDC_DOMAIN "nomx.querka.test"
click IDC_LOOKUP
wait IDC_IP_ADDRESSES "198.51.100.7\r\n2001:db8::7"
expect IDC_ADDRESSES_GROUP "IP Addresses"
expect IDC_NS_ADMIN "hostmaster@querka.test"
timed IDC_STATUS "Results From $server"
expect IDC_MX_SERVERS ""
expect IDC_ALIAS_NAMES ""
expect IDC_NAME_SERVERS "$querka_ns"
expires IDC_EXPIRES 3600

# an empty Domain field starts nothing and keeps the results
set IDC_DOMAIN ""
click IDC_LOOKUP
expect IDC_STATUS "Please select a domain"
expect IDC_IP_ADDRESSES "198.51.100.7\r\n2001:db8::7"
expect IDC_NS_ADMIN "hostmaster@querka.test"

# Enter in a field and Escape anywhere do nothing
set IDC_DOMAIN "querka.test"
key IDC_DOMAIN return
key IDC_SERVER escape
key IDC_IP_ADDRESSES return
key IDC_LOOKUP escape
sleep 700
alive
expect IDC_STATUS "Please select a domain"
expect IDC_IP_ADDRESSES "198.51.100.7\r\n2001:db8::7"
# ... while a button with the focus takes Enter and Space
key IDC_LOOKUP return
wait IDC_IP_ADDRESSES "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
wait IDC_MX_SERVERS "$querka_mx"
set IDC_DOMAIN ""
key IDC_LOOKUP space
wait IDC_STATUS "Please select a domain"

# the caret moved to the start of a list during a lookup: later entries still go to its end
sleep 300
set IDC_DOMAIN "caret.test"
set IDC_SERVER "127.53.1.3"
click IDC_LOOKUP
wait IDC_MX_SERVERS "mx1.caret.test (Preference 10)"
caret IDC_MX_SERVERS 0
caret IDC_IP_ADDRESSES 0
wait IDC_MX_SERVERS "mx1.caret.test (Preference 10)\r\nmx2.caret.test (Preference 20)"
expect IDC_IP_ADDRESSES "192.0.2.10"

# Close on the system menu
post WM_SYSCOMMAND SC_CLOSE
gone
SCRIPT
qk_expect_exit 0
