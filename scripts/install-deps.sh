#!/usr/bin/env bash
# Installs the Debian packages that building and testing Querka need.
# Idempotent: installs only what is missing, and asks the archive for its
# package lists only then.
#
# The i686 Querka.exe runs in the end-to-end tests under 32-bit Wine on the
# user-mode emulator for i386 (the tests register it for their own namespace
# only). Debian 12's emulator (7.2) takes MAP_FIXED_NOREPLACE as a hint, which
# breaks Wine's address-space reservation, so on Debian 12 it comes from
# bookworm-backports; that source is added for nothing else, at the archive's
# default low priority.
set -euo pipefail

packages=(
  cmake make g++ gcc pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 wine32:i386 fonts-wine xvfb x11-utils xdotool imagemagick
  # Wine's SChannel is GnuTLS, loaded at run time: only a Recommends of Wine,
  # so named here for both of its arches.
  libgnutls30:amd64 libgnutls30:i386
  nsd bind9-dnsutils iproute2 util-linux python3
  # bench/: the queries a second that the test name server can answer.
  dnsperf
  # DNS over TLS: GnuTLS in the native build (the static querka-cli links its
  # static libraries); BIND 9.18 serves DoT in the tests, with certificates
  # that openssl makes; the benchmark sets kdig beside dig.
  libgnutls28-dev bind9 openssl knot-dnsutils
  # The integration tests read querka-cli's JSON documents back with it.
  nlohmann-json3-dev
  # International names in the native build; the static querka-cli links
  # libidn2.a and the libunistring.a behind it.
  libidn2-dev libunistring-dev
  # The release and its test take the sources and their time from git.
  git
)
# The emulator, and the oldest version that keeps MAP_FIXED_NOREPLACE.
emulator=qemu-user
emulator_version=1:8.0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
emulator_ok=no
if installed "$emulator" &&
   dpkg --compare-versions "$(dpkg-query -W -f='${Version}' "$emulator")" ge "$emulator_version"; then
  emulator_ok=yes
fi

# Adds bookworm-backports as a source, on the release's own mirror, unless
# apt has it already. apt knows its sources' mirrors only once it has read
# their lists.
add_backports() {
  grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  bookworm_mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk '$2 == "bookworm" {print $1; exit}'
  }
  local mirror
  mirror="$(bookworm_mirror)"
  if [ -z "$mirror" ]; then
    $SUDO apt-get update -qq
    mirror="$(bookworm_mirror)"
  fi
  : "${mirror:=http://deb.debian.org/debian/}"
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" | $SUDO tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null
}

if ((${#missing[@]})) || [ "$emulator_ok" = no ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  if [ "$emulator_ok" = no ]; then
    if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
      add_backports
      missing+=("$emulator/bookworm-backports")
    else
      missing+=("$emulator")
    fi
  fi
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
