#!/usr/bin/env bash
# The main window at 144 DPI (Windows's 150 %): it grows with its font; every
# label of the main window and of the About window shows its text whole, and
# the status line holds each status text whole, among them the longest server
# address at start; a text too long for it is shortened, its tooltip whole.
source "$(dirname "$0")/lib.sh"
qk_setup "$@"
qk_resolv_conf 255.255.255.255
qk_start_x
qk_dpi 144
qk_start_querka

exe="$(qk_winpath "$QK_EXE")"
qk_drive <<SCRIPT
window "Querka 1.3"
dpi 144
expect IDC_STATUS "Using DNS Server 255.255.255.255"
template "$exe" IDD_MAIN
dialog 0x82ca08c0 232 222 8 "MS Sans Serif" "Querka 1.3" 20
control 10 IDC_STATUS Static 83 202 106 18 0x50020001 "" "Using DNS Server 255.255.255.255"
labels
$(qk_status_texts)
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS ""
qk_screenshot dpi144-window "Querka 1.3"
qk_about_labels dpi144-about

qk_drive <<SCRIPT
window "Querka 1.3"
set IDC_STATUS "$QK_LONG_STATUS"
SCRIPT
qk_hover "Querka 1.3" IDC_STATUS "$QK_LONG_STATUS"
qk_drive <<SCRIPT
window "Querka 1.3"
close
gone
SCRIPT
qk_expect_exit 0
