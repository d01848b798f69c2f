#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and nothing that is
# already there. Safe to run again: it is quiet when every package is present.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-shape0-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # desktop tests: X server, window manager, a person's hands and eyes
  xvfb openbox xfwm4 metacity xdotool
  # a Wayland session with XWayland, and Qt's Wayland plugin that the clock must not pick
  weston xwayland qt6-wayland
  x11-utils x11-apps imagemagick
  # fonts: Japanese Gothic for the dialog texts, Latin metric-compatible faces
  fonts-ipafont-gothic fonts-liberation2 fonts-dejavu-core
  # the Debian package and its checks (tools/package_test.sh), a desktop colour
  # behind the clock's outline on screenshots
  dpkg-dev file lintian appstream desktop-file-utils man-db x11-xserver-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  echo "bootstrap: run as root (or install them) and try again" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
