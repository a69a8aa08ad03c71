#!/usr/bin/env bash
# The main window as it opens: its template and live controls, its tooltips,
# the focus, and the first of the system's DNS servers in the server field.
# The About window's template and the program's other resources are checked here
# too (the About window's behaviour has its own suite).
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
qk_resolv_conf 192.0.2.1 127.53.1.1   # only the first is shown
qk_start_x
qk_start_querka

exe="$(qk_winpath "$QK_EXE")"
qk_hover "Querka 1.3" 1007 "About this program"
qk_hover "Querka 1.3" 1009 "View program documentation online"
qk_hover "Querka 1.3" 1008 "Perform lookup"
qk_hover "Querka 1.3" 1034 ""
qk_hover "Querka 1.3" 1038 ""
qk_drive <<SCRIPT
window "Querka 1.3"
expect 1031 "Using DNS Server 192.0.2.1"
expect 1035 "192.0.2.1"
focus-is 1034
tooltips 3
children 20
template "$exe" 102
dialog 0x82ca08c0 232 222 8 "MS Sans Serif" "Querka 1.3" 20
# item ID class x y w h style text
control  1 1034 Edit   40   1 189 12 0x50810080 ""
control  2 1035 Edit   40  14 189 12 0x50810080 "" "192.0.2.1"
control  3 1042 Edit   40  27 189 12 0x50810880 ""
control  4 1008 Button 191 204 38 13 0x50010000 "Lookup"
control  5 1009 Button 40 204  41 13 0x50010000 "Online Help"
control  6 1007 Button 2  204  38 13 0x50010000 "About"
control  7 -1   Static 5    3  29 10 0x50020000 "Domain"
control  8 1038 Edit   5   63 223 24 0x50a10884 ""
control  9 1040 Edit   5  137 223 24 0x50a10884 ""
control 10 1031 Static 87 206  98 10 0x50020001 "" "Using DNS Server 192.0.2.1"
control 11 1037 Edit   5  100 223 24 0x50a10884 ""
control 12 -1   Button 3   53 228 36 0x50000007 "IP Addresses"
control 13 -1   Button 4   90 227 36 0x50000007 "MX Servers"
control 14 -1   Button 3  127 228 36 0x50000007 "Alias Names"
control 15 1041 Edit   6  174 223 24 0x50a10884 ""
control 16 -1   Button 3  164 228 36 0x50000007 "Name Servers"
control 17 1039 Edit   40  40 189 12 0x50810880 ""
control 18 -1   Static 5   29  30 10 0x50020000 "Expires"
control 19 -1   Static 5   41  31 10 0x50020000 "NS Admin"
control 20 -1   Static 5   16  34 10 0x50020000 "NS Server"
# Windows asks whether the program may end (log-off): it ends
post 0x0011 0 0
gone
# The pictures, the version record and the manifest
bitmap "$exe" 105 85 84 24
icon "$exe" 106 "16x16x8 32x32x24 48x48x24"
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
template "$exe" 103
dialog 0x80c808c0 283 121 8 "MS Sans Serif" "About Querka" 11
control  4 1045 Static  15 28  57 52 0x5000010e "#105"
SCRIPT
qk_expect_exit 0
