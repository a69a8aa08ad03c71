# Harness of the end-to-end tests: Querka.exe under Wine on a private X server,
# with DNS servers on loopback addresses. Sourced by the scenario scripts:
#
#   source "$(dirname "$0")/lib.sh"
#   qk_setup "$@"                  # re-runs the script in private mount and network namespaces
#   qk_resolv_conf 127.53.1.1      # the system's DNS servers as the program sees them
#   qk_start_x; qk_start_nsd; qk_start_querka
#   qk_drive <<'EOF' ... EOF       # a driver script (see driver.cpp)
#   qk_expect_exit 0
#
# Settings (environment; the CTest registration passes them):
#   QK_ARCH     win64 (x86_64 Querka.exe, the default) or win32 (i686)
#   QK_EXE      the Querka.exe of that arch
#   QK_TOOLS    folder of qk-driver.exe and url_recorder.exe (win64 build, for both arches)
#   QK_WORK     folder for the prefix and the artifacts
#   QK_SOURCE   the project's source folder (for the test server's zones)
#   QK_PREFIX   the shared Wine prefix (default $QK_WORK/wineprefix, made by make_prefix.sh)
#
# Inside the namespaces nothing leaves the machine: the only network is a
# private loopback, and /etc/resolv.conf is replaced by a test file.
#
# The i686 program runs under 32-bit Wine, whose loader this machine's kernel
# cannot run: in the user namespace of each run, a binfmt_misc instance of its
# own hands 32-bit x86 programs to the user-mode emulator (qk_emulator).

set -euo pipefail

QK_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${QK_SOURCE:=$(cd "$QK_LIB_DIR/../.." && pwd)}"
: "${QK_ARCH:=win64}"
export QK_ARCH
: "${QK_EXE:=$QK_SOURCE/build/$QK_ARCH/app/Querka.exe}"
: "${QK_TOOLS:=$QK_SOURCE/build/win64/tests/e2e}"
: "${QK_WORK:=$QK_SOURCE/build/native/tests/e2e/$QK_ARCH}"
QK_DRIVER="$QK_TOOLS/qk-driver.exe"
: "${QK_PREFIX:=$QK_WORK/wineprefix}"
QK_ARTIFACTS="$QK_WORK/artifacts"
QK_WINE=/usr/lib/wine/wine64
QK_WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
QK_PIDS=()

qk_log() { echo "[e2e] $*" >&2; }

# Private user, mount and network namespaces; the caller is root inside (the
# user namespace gives a binfmt_misc instance of its own, see qk_emulator).
qk_unshare() {
  unshare --map-root-user -m -n --propagation private "$@"
}
qk_die() { echo "[e2e] FAIL: $*" >&2; exit 1; }

# A Windows path for a file of this machine: Wine's drive Z: is the root, and
# forward slashes need no escaping in driver scripts.
qk_winpath() { printf 'Z:%s' "$1"; }

# For QK_ARCH win32: mounts a binfmt_misc instance of this user namespace
# (Linux 6.7 or later) and registers the i386 user-mode emulator for 32-bit
# x86 ELF programs there, opened at once (flag F); nothing is registered for
# the machine. Run inside qk_unshare. Emulators before 8.0 take Wine's
# MAP_FIXED_NOREPLACE mappings as hints, and Wine cannot reserve its address
# space under them.
qk_emulator() {
  [ "$QK_ARCH" = win32 ] || return 0
  local qemu version
  qemu="$(command -v qemu-i386 || command -v qemu-i386-static)" ||
    qk_die "no qemu-i386 (scripts/install-deps.sh installs it)"
  version="$("$qemu" --version | sed -n '1s/^qemu-i386 version \([0-9]*\)\..*/\1/p')"
  [ "${version:-0}" -ge 8 ] || qk_die "$qemu is older than 8.0 (scripts/install-deps.sh installs a newer one)"
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
    qk_die "no binfmt_misc of this user namespace's own (Linux 6.7 or later has it)"
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s\n' ":qk-i386:M::$magic:$mask:$qemu:F" >/proc/sys/fs/binfmt_misc/register
}

# Makes the shared prefix anew: about 20 s, or for win32 about 40 s, with its
# 32-bit half made under the emulator while it is registered (without it the
# prefix's syswow64 stays empty). Run outside any scenario.
qk_make_prefix() {
  [ -f "$QK_EXE" ] || qk_die "no $QK_EXE: build the $QK_ARCH preset first"
  [ -f "$QK_DRIVER" ] || qk_die "no $QK_DRIVER: build the win64 preset first"
  rm -rf "$QK_PREFIX"
  mkdir -p "$(dirname "$QK_PREFIX")"
  # Private network and wineserver socket folder: wineboot talks to no one.
  qk_unshare bash -c '
    set -e
    source "$4"
    qk_emulator
    mkdir -p "/tmp/.wine-$(id -u)"
    mount -t tmpfs -o mode=0700 tmpfs "/tmp/.wine-$(id -u)"
    WINEPREFIX="$1" "$2" wineboot -i >/dev/null 2>&1
    # No window manager runs: Wine draws the captions itself, so screenshots show them.
    WINEPREFIX="$1" "$2" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Decorated /d N /f >/dev/null 2>&1
    WINEPREFIX="$1" "$3" -w' qk "$QK_PREFIX" "$QK_WINE" "$QK_WINESERVER" "$QK_LIB_DIR/lib.sh"
  [ -f "$QK_PREFIX/system.reg" ] || qk_die "wineboot made no prefix in $QK_PREFIX"
  WINEPREFIX="$QK_PREFIX" bash "$QK_SOURCE/scripts/wine-prefix.sh" || qk_die "cannot set up $QK_PREFIX"
  qk_log "Wine prefix ready: $QK_PREFIX"
}

# Runs the calling script again inside private user, mount and network
# namespaces, then prepares them: loopback up, the emulator for win32, a
# private wineserver folder, and a
# copy-on-write view of the shared prefix, so that scenarios never change it.
qk_setup() {
  if [ -z "${QK_IN_NAMESPACE:-}" ]; then
    export QK_IN_NAMESPACE=1
    local status=0
    qk_unshare bash "$0" "$@" || status=$?
    exit "$status"
  fi
  [ -f "$QK_PREFIX/system.reg" ] || qk_die "no Wine prefix in $QK_PREFIX (make_prefix.sh makes it)"
  ip link set lo up
  qk_emulator
  QK_TMP="$(mktemp -d /tmp/qk-e2e.XXXXXX)"
  mount -t tmpfs tmpfs "$QK_TMP"
  mkdir -p "/tmp/.wine-$(id -u)"
  mount -t tmpfs -o mode=0700 tmpfs "/tmp/.wine-$(id -u)"
  mkdir -p "$QK_TMP/upper" "$QK_TMP/work" "$QK_TMP/prefix" "$QK_ARTIFACTS"
  mount -t overlay overlay -o "lowerdir=$QK_PREFIX,upperdir=$QK_TMP/upper,workdir=$QK_TMP/work" "$QK_TMP/prefix"
  export WINEPREFIX="$QK_TMP/prefix"
  trap qk_cleanup EXIT
}

qk_cleanup() {
  local status=$?
  set +e
  if [ -n "${QK_QUERKA_PID:-}" ] && kill -0 "$QK_QUERKA_PID" 2>/dev/null; then
    kill "$QK_QUERKA_PID" 2>/dev/null
  fi
  "$QK_WINESERVER" -k >/dev/null 2>&1
  "$QK_WINESERVER" -w >/dev/null 2>&1
  local pid
  for pid in "${QK_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${QK_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${QK_TMP:-}" ] && umount -l "$QK_TMP/prefix" "$QK_TMP" 2>/dev/null && rmdir "$QK_TMP" 2>/dev/null
  exit "$status"
}

# Replaces /etc/resolv.conf (in this mount namespace only) by one that names
# the given servers, in this order.
qk_resolv_conf() {
  local file="$QK_TMP/resolv.conf" server
  : >"$file"
  for server in "$@"; do echo "nameserver $server" >>"$file"; done
  echo "options timeout:1 attempts:1" >>"$file"
  mount --bind "$file" /etc/resolv.conf
}

# Starts Xvfb on a free display and exports DISPLAY.
qk_start_x() {
  local file="$QK_TMP/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  QK_PIDS+=($!)
  local i
  for i in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || qk_die "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$file")"
}

# Starts NSD on ADDRESS:53 (default 127.53.1.1; several separated by commas)
# with the test zones of tests/data, and waits until the first answers.
qk_start_nsd() {
  local address="${1:-127.53.1.1}"
  local dir="$QK_TMP/nsd-${address%%,*}"
  mkdir -p "$dir"
  sh "$QK_SOURCE/tests/data/nsd.sh" "$address" "$dir" >"$dir/stdout" 2>&1 &
  QK_PIDS+=($!)
  local i
  for i in $(seq 50); do
    dig +short +time=1 +tries=1 "@${address%%,*}" querka.test SOA >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  cat "$dir/stdout" "$dir/nsd.log" >&2 2>/dev/null || true
  qk_die "NSD did not start on $address"
}

# Starts the scripted responder (responder.py) on ADDRESS:53: MODE silent
# reads queries and never answers. The names it is asked for go to
# $QK_TMP/queries-ADDRESS.log.
qk_start_responder() {
  local address="$1" mode="$2"
  python3 "$QK_LIB_DIR/responder.py" "$address" "$mode" "$QK_TMP/queries-$address.log" &
  QK_PIDS+=($!)
  sleep 0.3
}

# Sets the screen's DPI of the prefix (Windows's "LogPixels"); before qk_start_querka.
qk_dpi() {
  "$QK_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    qk_die "cannot set the DPI to $1"
}

# Driver lines: the status line lays out each kind of status text whole (see
# fits in driver.cpp), the longest of each: IPv4 addresses at their longest,
# an IPv6 address as long as two lines hold, and every other text.
qk_status_texts() {
  local text
  for text in "Using DNS Server 255.255.255.255" "Results From 255.255.255.255" \
    "Results From 255.255.255.255 in 19999 ms" \
    "Using DNS Server 2001:db8:ffff::53" "Results From 2001:db8:ffff::53" \
    "Results From 2001:db8:ffff::53 in 19999 ms" \
    "Please select a domain" "Request in Progress" "Invalid domain name" "Sending Request" \
    "Unable to Open Network Socket" "Server Failed to Respond" "Network Failed" "Lookup Failed"; do
    printf 'fits IDC_STATUS "%s"\n' "$text"
  done
}

# Opens the About window from the main window, checks that each of its labels
# shows its text whole (labels in driver.cpp), saves a screenshot of it as
# $QK_ARTIFACTS/NAME.png when NAME is given, and closes it again.
qk_about_labels() {
  local name="${1:-}"
  qk_drive <<SCRIPT
window "Querka 1.3"
post-click IDC_ABOUT
window "About Querka"
template "$(qk_winpath "$QK_EXE")" IDD_ABOUT
labels
SCRIPT
  [ -z "$name" ] || qk_screenshot "$name" "About Querka"
  qk_drive <<'SCRIPT'
window "About Querka"
close
gone
SCRIPT
}

# A status text too long for the status line: a link-local IPv6 address with
# the longest zone number.
QK_LONG_STATUS="Results From fe80::1234:5678:9abc:def0%4294967295"

# Starts Querka.exe; QK_QUERKA_PID is the Wine loader that reports its exit code.
qk_start_querka() {
  (cd "$QK_TMP" && exec "$QK_WINE" "$QK_EXE") &
  QK_QUERKA_PID=$!
}

# Runs a driver script from stdin; the driver's own output goes to stdout.
qk_drive() {
  local script
  script="$(mktemp "$QK_TMP/script.XXXXXX")"
  cat >"$script"
  "$QK_WINE" "$QK_DRIVER" "$(qk_winpath "$script")" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# Waits (at most SECONDS, default 15) for Querka.exe to end and checks its exit code.
qk_expect_exit() {
  local expected="$1" seconds="${2:-15}" i
  for i in $(seq $((seconds * 10))); do
    kill -0 "$QK_QUERKA_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$QK_QUERKA_PID" 2>/dev/null && qk_die "Querka.exe still runs $seconds s after closing"
  local code=0
  wait "$QK_QUERKA_PID" || code=$?
  QK_QUERKA_PID=""
  [ "$code" -eq "$expected" ] || qk_die "Querka.exe ended with exit code $code, expected $expected"
  echo "ok   Querka.exe ended with exit code $code"
}

# Rests the mouse on control ID of the window CAPTION, as a person would (X
# pointer motion), and checks the tooltip that shows: TEXT, or none for "".
# With a fourth word, tip-line, only the tooltip's first line is checked.
qk_hover() {
  local caption="$1" id="$2" text="$3" check="${4:-tip}" x y
  read -r x y < <(printf 'window "%s"\ncenter %s\n' "$caption" "$id" | qk_drive | awk '$1 == "center" {print $2, $3}')
  [ -n "${y:-}" ] || qk_die "no control $id in \"$caption\""
  xdotool mousemove 0 0
  sleep 0.3
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool mousemove "$((x + 1))" "$y"
  printf 'window "%s"\n%s "%s"\n' "$caption" "$check" "$text" | qk_drive | grep -v '^ok   window'
  return "${PIPESTATUS[1]}"
}

# Saves a screenshot of the window with CAPTION as $QK_ARTIFACTS/NAME.png.
qk_screenshot() {
  local name="$1" caption="$2" rect
  rect="$(printf 'window "%s"\nrect\n' "$caption" | qk_drive | awk '$1 == "rect" {print $4 "x" $5 "+" $2 "+" $3}')"
  [ -n "$rect" ] || qk_die "no window \"$caption\" to photograph"
  import -display "$DISPLAY" -window root -crop "$rect" +repage "$QK_ARTIFACTS/$name.png"
  echo "ok   screenshot $QK_ARTIFACTS/$name.png"
}

# Starts BIND as the DNS-over-TLS server of tests/data/bind_dot.sh (127.80.0.1
# to .7 and fd00:53::1, port 853) with its certificates in $QK_DOT (made
# anew, with their root ca.pem), and waits until the plain one answers.
qk_start_bind_dot() {
  QK_DOT="$QK_TMP/dot"
  mkdir -p "$QK_DOT"
  sh "$QK_SOURCE/tests/data/bind_dot.sh" "$QK_DOT" >"$QK_TMP/bind.stdout" 2>&1 &
  QK_PIDS+=($!)
  local i
  for i in $(seq 50); do
    dig +short +time=1 +tries=1 +tcp -p 853 @127.80.0.7 querka.test SOA >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  cat "$QK_TMP/bind.stdout" "$QK_DOT/named.log" >&2 2>/dev/null || true
  qk_die "BIND did not start as the DoT server"
}

# Lays the DoT tests' root ($QK_DOT/ca.pem) where Wine takes the system's
# roots from: in place of the machine's bundle, in this mount namespace only.
qk_trust_dot_root() {
  cp "$QK_DOT/ca.pem" "$QK_TMP/roots.crt"
  mount --bind "$QK_TMP/roots.crt" /etc/ssl/certs/ca-certificates.crt
  "$QK_WINESERVER" -k >/dev/null 2>&1 || true
  "$QK_WINESERVER" -w >/dev/null 2>&1 || true
}

# Sets the Windows version that the prefix reports (winxp, vista, win7,
# win10).
qk_windows_version() {
  "$QK_WINE" reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1 ||
    qk_die "cannot make the prefix report $1"
}
