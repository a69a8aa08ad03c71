#!/usr/bin/env bash
# The About window, Online Help and the update check under Wine, on the
# Windows version given (win7 or win10). A URL recorder of ours is the
# prefix's handler of http and https, so every URL that the program hands to
# ShellExecuteA lands in a log, with the show command (SW_HIDE, 0) that the
# shell passed on to the "browser"; the vendor host resolves, through a test
# /etc/hosts, to a loopback address where vendor_server.py answers.
#
# Settings besides those of lib.sh:
#   QK_VENDOR_HOST   the vendor host that Querka.exe was built with
source "$(dirname "$0")/lib.sh"
qk_setup "$@"

version="${1:?usage: about_pages.sh win7|win10}"
case "$version" in
  win7) osid='Windows%20NT%206.1' ;;
  win10) osid='Windows%20NT%2010.0' ;;
  *) qk_die "unknown Windows version $version" ;;
esac
: "${QK_VENDOR_HOST:=www.querka.example}"
host="$QK_VENDOR_HOST"
vendor_address=127.80.0.1
recorder="$QK_TOOLS/url_recorder.exe"
[ -f "$recorder" ] || qk_die "no $recorder: build the win64 preset first"

# Name resolution inside the namespaces: the vendor host from a test hosts
# file, and a resolver address where nothing answers.
qk_resolv_conf 127.53.1.1
qk_start_x  # before the first Wine program: Wine's desktop keeps the display it starts with
printf '127.0.0.1 localhost\n%s %s\n' "$vendor_address" "$host" >"$QK_TMP/hosts"
printf 'hosts: files\n' >"$QK_TMP/nsswitch.conf"
mount --bind "$QK_TMP/hosts" /etc/hosts
mount --bind "$QK_TMP/nsswitch.conf" /etc/nsswitch.conf

link="http://$host/download.php?AppID=Querka&VersionID=1.4"
requests="$QK_TMP/requests.log"
python3 "$(dirname "$0")/vendor_server.py" "$vendor_address" 80 "$requests" "$QK_TMP/vendor.ready" "$link" &
vendor_pid=$!
QK_PIDS+=("$vendor_pid")
for _ in $(seq 50); do [ -e "$QK_TMP/vendor.ready" ] && break; sleep 0.1; done
[ -e "$QK_TMP/vendor.ready" ] || qk_die "the vendor test server did not start"

urls="$QK_TMP/urls.log"
: >"$urls"
handler="\"$(qk_winpath "$recorder")\" \"$(qk_winpath "$urls")\" \"%1\""
for scheme in http https; do
  "$QK_WINE" reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "$handler" /f >/dev/null
done
qk_windows_version "$version"

# Waits until the recorder has logged COUNT URLs in all.
wait_urls() {
  local count="$1" i
  for i in $(seq 200); do
    if [ "$(wc -l <"$urls")" -ge "$count" ]; then
      echo "ok   $count URLs logged"
      return 0
    fi
    sleep 0.1
  done
  cat "$urls" >&2
  qk_die "$(wc -l <"$urls") URLs logged, $count expected"
}

qk_start_querka

echo "-- About, then Enter at once: the donate page"
qk_drive <<'DRIVE'
window "Querka 1.3"
post-click IDC_ABOUT
window "About Querka"
focus-is IDC_DONATE
key IDC_DONATE return
DRIVE
wait_urls 1

echo "-- the About window as built from its template; Escape leaves it open"
qk_drive <<DRIVE
window "About Querka"
template "$(qk_winpath "$QK_EXE")" IDD_ABOUT
dialog 0x80c808c0 283 121 8 "MS Sans Serif" "About Querka" 11
# item ID class x y w h style text
control  1 IDC_DONATE          Button  87  8  47  22 0x50010001 "Donate"
control  2 IDC_CONTACT         Button  87 37  47  22 0x50010000 "Contact Me"
control  3 IDC_CUSTOM_SOFTWARE Button  87 65  47  22 0x50012000 "Custom Software"
# item 4, the picture (IDC_FEATURED_CAT, bitmap IDB_CAT, SS_BITMAP | SS_NOTIFY),
# takes the bitmap's own size, so its live box is not the template's: it is clicked below.
control  5 IDC_STATIC          Static  34 97  21   8 0x50020000 "Pixel"
control  6 IDC_STATIC          Button   4  4  79 112 0x50000307 "Featured Cat"
control  7 IDC_STATIC          Static 142  6 138  26 0x50020000 "If you like this program and think its worth something please send a donation to help me keep providing free software!"
control  8 IDC_STATIC          Static 141 35 138  26 0x50020000 "If you find any bugs with this program, have any features to suggest or just want to say hello, please visit my contact page!"
control  9 IDC_STATIC          Static 142 63 139  26 0x50020000 "Like what you see and need a custom written application for you or your business.  Please click here to find out more!"
control 10 IDC_PROGRAM_UPDATE  Button  87 93  47  22 0x50012000 "Program Update"
control 11 IDC_STATIC          Static 142 91 138  26 0x50020000 "Check online to see if there is an updated version of this application for your operating system."
children 11
key IDC_CUSTOM_SOFTWARE escape
sleep 1000
alive
DRIVE

echo "-- Donate, Contact Me, Custom Software"
# One at a time: the recorders that the shell starts would race for the log.
count=1
for button in IDC_DONATE IDC_CONTACT IDC_CUSTOM_SOFTWARE; do
  printf 'window "About Querka"\nclick %s\n' "$button" | qk_drive
  wait_urls $((++count))
done

echo "-- the picture: a double click message alone opens nothing; a click opens the featured page"
qk_drive <<'DRIVE'
window "About Querka"
click-static IDC_FEATURED_CAT double
click-static IDC_FEATURED_CAT single
DRIVE
wait_urls 5

echo "-- Program Update, answered Yes: the download page"
qk_drive <<'DRIVE'
window "About Querka"
post-click IDC_PROGRAM_UPDATE
timeout 20000
box "Update Available" "An update is available! Would you like to go to the download page now?" yes
DRIVE
wait_urls 6

echo "-- Program Update with the vendor's server down: the error box"
kill "$vendor_pid"
wait "$vendor_pid" 2>/dev/null || true
qk_drive <<DRIVE
window "About Querka"
post-click IDC_PROGRAM_UPDATE
timeout 20000
box "Unable to connect" "Unable to connect to $host to check for updates!  Check your internet connection"
DRIVE

echo "-- Program Update with a server that trickles its answer: the error box at the limit"
# One byte every 2 s: each receive gets a byte in time, the answer would take
# minutes. The check has 10 s from the press of the button in all.
python3 "$(dirname "$0")/vendor_server.py" "$vendor_address" 80 "$QK_TMP/trickle.log" "$QK_TMP/trickle.ready" "$link" trickle &
QK_PIDS+=("$!")
for _ in $(seq 50); do [ -e "$QK_TMP/trickle.ready" ] && break; sleep 0.1; done
[ -e "$QK_TMP/trickle.ready" ] || qk_die "the trickling vendor test server did not start"
qk_drive <<DRIVE | tee "$QK_TMP/trickle.out"
window "About Querka"
clock
post-click IDC_PROGRAM_UPDATE
timeout 20000
box-shows "Unable to connect"
lap "error box"
box "Unable to connect" "Unable to connect to $host to check for updates!  Check your internet connection"
DRIVE
[ -s "$QK_TMP/trickle.log" ] || qk_die "the update check never reached the trickling server"
ms="$(awk '$1 == "lap" {print int($(NF - 1))}' "$QK_TMP/trickle.out")"
# Never before the 10 s limit, which starts after the clock; at most 4 s
# late: room for a busy machine; the answer would take minutes.
[ "${ms:-0}" -ge 10000 ] && [ "$ms" -le 14000 ] ||
  qk_die "the error box came after ${ms:-?} ms, expected about 10000 (at most 14000)"
echo "ok   the error box after $ms ms"

echo "-- closed with its close box, the About window opens again and works the same"
qk_drive <<'DRIVE'
window "About Querka"
close
gone
window "Querka 1.3"
post-click IDC_ABOUT
window "About Querka"
click IDC_CONTACT
close
gone
DRIVE
wait_urls 7

echo "-- Online Help: the support page with the OS identifier"
qk_drive <<'DRIVE'
window "Querka 1.3"
click IDC_ONLINE_HELP
close
gone
DRIVE
wait_urls 8
qk_expect_exit 0

sleep 1  # a stray URL would have arrived by now
expected="$QK_TMP/expected.log"
cat >"$expected" <<URLS
show=0 http://$host/donate.php?AppID=Querka&OSID=Windows&VersionID=1.3
show=0 http://$host/donate.php?AppID=Querka&OSID=Windows&VersionID=1.3
show=0 http://$host/contact.php
show=0 http://$host/custom.php?AppID=Querka&OSID=Windows&VersionID=1.3
show=0 http://$host/featured.php?AppID=Querka&OSID=Windows&VersionID=1.3
show=0 $link
show=0 http://$host/contact.php
show=0 http://$host/support.php?AppID=Querka&VersionID=1.3&OSID=$osid
URLS
diff -u "$expected" "$urls" || qk_die "the URLs opened differ (- expected, + opened)"
echo "ok   the URLs opened, OSID=$osid"

printf 'GET http://%s/updates.php?ProgramName=Querka&MyVersion=1.3&OSVersion=%s HTTP/1.0\r\nHost: %s\r\n\r\n' \
  "$host" "$osid" "$host" >"$expected"
if ! cmp -s "$expected" "$requests"; then
  diff -u <(cat -A "$expected") <(cat -A "$requests") >&2 || true
  qk_die "the update request differs"
fi
echo "ok   the update request, OSVersion=$osid"
