#!/usr/bin/env bash
# The lookup's failures as the user meets them: the "Connection Problem" boxes
# (read, OK pressed) with Lookup working again after each, a server where
# nothing listens ("Network Failed" at once, the status line's tooltip
# giving each query's "no reply"), a lookup already
# running ("Request in Progress", with a server that never answers), and
# closing the window during that lookup.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
qk_resolv_conf 127.53.1.1   # names that NSD does not serve fail at once
qk_start_x
qk_start_nsd 127.53.1.1
qk_start_responder 127.53.1.2 silent
qk_start_querka

querka_mx='mail.querka.test (Preference 10)\r\nmail2.querka.test (Preference 20)\r\nbackup.mail.querka.test (Preference 20)'
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_DOMAIN "querka.test"
set IDC_SERVER ""
click IDC_LOOKUP
box "Connection Problem" "Please enter a valid server address"
expect IDC_STATUS "Sending Request"
sleep 300
set IDC_SERVER "127.53.1.1"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
timed IDC_STATUS "Results From 127.53.1.1"  # every query answered, and the time it took

set IDC_SERVER "no-such-host.invalid"
click IDC_LOOKUP
box "Connection Problem" "Error performing DNS lookup"
expect IDC_STATUS "Sending Request"
expect IDC_MX_SERVERS ""
sleep 300
set IDC_SERVER "127.53.1.1"
click IDC_LOOKUP
wait IDC_MX_SERVERS "$querka_mx"
sleep 300  # the AAAA exchange ends the lookup

# nothing listens on the server's port: the refusal ends the lookup at once
# (within the wait's 10 s, half the 20 s a silent server would take)
set IDC_SERVER "127.53.1.9"
click IDC_LOOKUP
wait IDC_STATUS "Network Failed"
expect IDC_MX_SERVERS ""
set IDC_SERVER "127.53.1.1"
SCRIPT
# the status line's tooltip, from the worker through the window: what came of each query
qk_hover "Querka 1.3" IDC_STATUS 'A: no reply\r\nMX: no reply\r\nAAAA: no reply'

# a server that never answers: the lookup runs on, and a second Lookup is refused
start=$SECONDS
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_SERVER "127.53.1.2"
click IDC_LOOKUP
expect IDC_STATUS "Sending Request"
expect IDC_MX_SERVERS ""
click IDC_LOOKUP
expect IDC_STATUS "Request in Progress"
set IDC_DOMAIN ""
click IDC_LOOKUP
expect IDC_STATUS "Please select a domain"
no-box "Connection Problem" 500
close
gone
SCRIPT
qk_expect_exit 0 5
# the silent server's lookup waits 20 s: the window must have closed long before
# (room for a busy machine: the driver starts under Wine and waits in steps)
(( SECONDS - start < 16 )) || qk_die "closing waited for the running lookup"
echo "ok   closed during a lookup, $((SECONDS - start)) s after its Lookup"
