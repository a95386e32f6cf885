#!/usr/bin/env bash
# Installs every Debian package the launcher, its tools and its tests need.
# Safe to run again: apt-get skips what is already there. Works as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libgl1-mesa-dri
  xvfb xauth fonts-nanum python3-pil
  libserialport-dev socat libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev
  libarchive-dev libicu-dev libpng-dev
  # bsdtar, against which the install benchmark measures the unpacking of a bundle.
  libarchive-tools
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev libfmt-dev libcli11-dev libstb-dev
  libtomlplusplus-dev openssl
  libsystemd-dev libsqlite3-dev
  # Serves the contents in the tests that stand for a standard web server.
  nginx
  # The download benchmark and the fleet load run compare the launcher's client with curl.
  curl
  # The fleet page's test loads the development server's page in a real browser.
  chromium
  # The device package: built by CPack, checked by lintian and systemd-analyze.
  dpkg-dev file lintian systemd cage seatd xwayland
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
