#!/usr/bin/env bash
# The main window as it opens: its template and live controls, its tooltips,
# the focus, and the first of the system's DNS servers in the server field.
# Every label of the main window and of the About window shows its text whole.
# The status line holds each status text whole, and shortens one too long for
# it, whose tooltip then shows it whole.
# The About window's template and the program's other resources are checked here
# too (the About window's behaviour has its own suite).
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
qk_resolv_conf 192.0.2.1 127.53.1.1   # only the first is shown
qk_start_x
qk_start_querka

exe="$(qk_winpath "$QK_EXE")"
qk_hover "Querka 1.3" IDC_ABOUT "About this program"
qk_hover "Querka 1.3" IDC_ONLINE_HELP "View program documentation online"
qk_hover "Querka 1.3" IDC_LOOKUP "Perform lookup"
qk_hover "Querka 1.3" IDC_DOMAIN ""
qk_hover "Querka 1.3" IDC_IP_ADDRESSES ""
qk_hover "Querka 1.3" IDC_STATUS ""
qk_drive <<SCRIPT
window "Querka 1.3"
expect IDC_STATUS "Using DNS Server 192.0.2.1"
expect IDC_SERVER "192.0.2.1"
focus-is IDC_DOMAIN
tooltips 4
children 20
template "$exe" IDD_MAIN
dialog 0x82ca08c0 232 222 8 "MS Sans Serif" "Querka 1.3" 20
# item ID class x y w h style text
control  1 IDC_DOMAIN       Edit   40   1 189 12 0x50810080 ""
control  2 IDC_SERVER       Edit   40  14 189 12 0x50810080 "" "192.0.2.1"
control  3 IDC_EXPIRES      Edit   40  27 189 12 0x50810880 ""
control  4 IDC_LOOKUP       Button 191 204 38 13 0x50010000 "Lookup"
control  5 IDC_ONLINE_HELP  Button 40 204  41 13 0x50010000 "Online Help"
control  6 IDC_ABOUT        Button 2  204  38 13 0x50010000 "About"
control  7 IDC_STATIC       Static 5    3  29 10 0x50020000 "Domain"
control  8 IDC_IP_ADDRESSES Edit   5   63 223 24 0x50a10884 ""
control  9 IDC_ALIAS_NAMES  Edit   5  137 223 24 0x50a10884 ""
control 10 IDC_STATUS       Static 83 202 106 18 0x50020001 "" "Using DNS Server 192.0.2.1"
control 11 IDC_MX_SERVERS   Edit   5  100 223 24 0x50a10884 ""
control 12 IDC_ADDRESSES_GROUP Button 3 53 228 36 0x50000007 "IP Addresses"
control 13 IDC_STATIC       Button 4   90 227 36 0x50000007 "MX Servers"
control 14 IDC_STATIC       Button 3  127 228 36 0x50000007 "Alias Names"
control 15 IDC_NAME_SERVERS Edit   6  174 223 24 0x50a10884 ""
control 16 IDC_STATIC       Button 3  164 228 36 0x50000007 "Name Servers"
control 17 IDC_NS_ADMIN     Edit   40  40 189 12 0x50810880 ""
control 18 IDC_STATIC       Static 5   29  30 10 0x50020000 "Expires"
control 19 IDC_STATIC       Static 5   41  34 10 0x50020000 "NS Admin"
control 20 IDC_STATIC       Static 5   16  34 10 0x50020000 "NS Server"
labels
$(qk_status_texts)
SCRIPT
qk_about_labels

# A text too long for two lines: the line shows it shortened, its tooltip whole;
# the tooltip goes with it.
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_STATUS "$QK_LONG_STATUS"
expect IDC_STATUS "$QK_LONG_STATUS"
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS "$QK_LONG_STATUS"
qk_screenshot status-shortened "Querka 1.3"
qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_STATUS "Using DNS Server 255.255.255.255"
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS ""
qk_screenshot status-two-lines "Querka 1.3"

qk_drive <<SCRIPT
window "Querka 1.3"
# Windows asks whether the program may end (log-off): it ends
post WM_QUERYENDSESSION
gone
# The pictures, the version record and the manifest
bitmap "$exe" IDB_CAT 85 84 24
icon "$exe" IDI_QUERKA "16x16x8 32x32x24 48x48x24"
version "$exe" fixed 1.3.0.0 1.3.0.0 0x40004 1
version "$exe" FileDescription "Querka"
version "$exe" InternalName "Querka"
version "$exe" ProductName "Querka"
version "$exe" OriginalFilename "Querka.exe"
version "$exe" FileVersion "1, 3, 0, 0"
version "$exe" ProductVersion "1, 3"
version "$exe" Comments ""
version "$exe" LegalTrademarks ""
version "$exe" PrivateBuild ""
version "$exe" SpecialBuild ""
version "$exe" CompanyName "Querka developers"
manifest "$exe" "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
manifest "$exe" ">true</dpiAware>"
manifest "$exe" "{e2011457-1546-43c5-a5fe-008deee3d3f0}"
manifest "$exe" "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
manifest "$exe" "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
manifest "$exe" "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"
manifest "$exe" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
# The About window's template: the About window's own suite checks its other
# controls against the live window, where the picture takes the bitmap's own
# size, so the picture's template entry is checked here.
live off
template "$exe" IDD_ABOUT
dialog 0x80c808c0 283 121 8 "MS Sans Serif" "About Querka" 11
control  4 IDC_FEATURED_CAT Static  15 28  57 52 0x5000010e "#105"
SCRIPT
qk_expect_exit 0
