#!/usr/bin/env bash
# Lookups against NSD on a private loopback: the four lists, both fields and
# the status line; a second lookup empties what the first one left; an empty
# Domain field; Enter and Escape do nothing while the buttons still take them;
# entries go to the end of a list wherever the user left the caret; Close on
# the system menu.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
qk_resolv_conf 127.53.1.1
qk_start_x
qk_start_nsd 127.53.1.1
qk_start_responder 127.53.1.3 slow-mx
qk_start_querka

querka_mx='mail.querka.test (Preference 10)\r\nmail2.querka.test (Preference 20)\r\nbackup.mail.querka.test (Preference 20)'
querka_ns='ns1.querka.test (127.53.0.11)\r\nns2.querka.test (127.53.0.12)'

qk_drive <<SCRIPT
window "Querka 1.3"
set 1034 "querka.test"
set 1035 "127.53.1.1"
click 1008
wait 1037 "$querka_mx"
expect 1031 "Results From 127.53.1.1"
expect 1038 "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
expect 1040 ""
expect 1041 "$querka_ns"
expires 1042 3600
expect 1039 ""
SCRIPT
qk_screenshot main-window "Querka 1.3"

qk_drive <<SCRIPT
window "Querka 1.3"
# an alias chain: everything of the first lookup is gone, first entries have no break before them
set 1034 "ftp.querka.test"
click 1008
wait 1037 "$querka_mx"
expect 1040 "www.querka.test\r\nquerka.test"
expect 1038 "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
# no mail exchanger: the MX reply names the zone's administrator instead
set 1034 "nomx.querka.test"
click 1008
wait 1039 "hostmaster@querka.test"
expect 1031 "Results From 127.53.1.1"
expect 1038 "198.51.100.7"
expect 1037 ""
expect 1040 ""
expect 1041 "$querka_ns"
expires 1042 3600

# an empty Domain field starts nothing and keeps the results
set 1034 ""
click 1008
expect 1031 "Please select a domain"
expect 1038 "198.51.100.7"
expect 1039 "hostmaster@querka.test"

# Enter in a field and Escape anywhere do nothing
set 1034 "querka.test"
key 1034 return
key 1035 escape
key 1038 return
key 1008 escape
sleep 700
alive
expect 1031 "Please select a domain"
expect 1038 "198.51.100.7"
# ... while a button with the focus takes Enter and Space
key 1008 return
wait 1038 "192.0.2.10\r\n192.0.2.11\r\n192.0.2.12"
wait 1037 "$querka_mx"
set 1034 ""
key 1008 space
wait 1031 "Please select a domain"

# the caret moved to the start of a list during a lookup: later entries still go to its end
set 1034 "caret.test"
set 1035 "127.53.1.3"
click 1008
wait 1037 "mx1.caret.test (Preference 10)"
caret 1037 0
caret 1038 0
wait 1037 "mx1.caret.test (Preference 10)\r\nmx2.caret.test (Preference 20)"
expect 1038 "192.0.2.10"

# Close on the system menu
post 0x0112 0xF060 0
gone
SCRIPT
qk_expect_exit 0
