#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent:
# apt is only touched when a package is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-regex-dev libicu-dev libutfcpp-dev zlib1g-dev
  pkg-config clang-format-14 binutils
  # the SOAP services and the network component kit
  gsoap libgsoap-dev libcurl4-openssl-dev libssl-dev libldap-dev nlohmann-json3-dev
  # the e-mail tests' SMTP peer and its test certificates
  python3 python3-aiosmtpd openssl ca-certificates
  # the date tests run in zones with daylight saving
  tzdata
  # the directory tests start their own slapd; the DNS, HTTP, OAuth and
  # WebSocket tests' peers and the test certificates
  slapd ldap-utils python3 python3-websockets openssl
  # the Qt administration application and its helper layer
  qt6-base-dev qt6-tools-dev-tools qt6-l10n-tools x11-utils
  # the GUI tests: a virtual display, input and accessibility drivers
  xvfb xauth xdotool x11-apps at-spi2-core dbus gir1.2-atspi-2.0 python3-gi
  python3-xlib fonts-dejavu-core qt6-qpa-plugins
  # the generator of the application's pictures and documents
  qt6-base-dev-tools python3-pil
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages and not root; install them with apt-get" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # slapd: no questions, and the packaged instance is never configured for use
  echo "slapd slapd/no_configuration boolean true" | debconf-set-selections
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
