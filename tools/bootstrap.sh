#!/usr/bin/env bash
# Installs on Debian 12 what Velmorin needs, and nothing that is already there.
# Safe to run again: it is quiet when every package is present.
#   bash tools/bootstrap.sh run    building the clock and running it (tools/run.sh)
#   bash tools/bootstrap.sh test   that, and every test, the sanitizers, fuzzing and
#                                  the Debian package's checks (the default)
set -euo pipefail

run_packages=(
  # build
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxcb1-dev libxcb-shape0-dev libx11-dev
  # the translations: lupdate and lrelease, and Qt's CMake functions for them
  qt6-tools-dev qt6-l10n-tools
  # whether a compositor runs: the owner of its selection, watched through XFixes
  libxcb-xfixes0-dev
  # ticks queued in the X server, shown at their second (the SYNC extension)
  libxcb-sync-dev
  # XWayland, known by its outputs' names (RandR)
  libxcb-randr0-dev
  # the clock on a virtual X server when there is no display: X server and its
  # cookie, window manager, finding the window (xdotool, xwininfo), a desktop
  # colour behind the outline, and the screenshot (ImageMagick's import: with
  # its few libraries, lighter than any other way to save a PNG)
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
  # fonts: Japanese Gothic for the dialog texts, Latin metric-compatible faces
  fonts-ipafont-gothic fonts-liberation2 fonts-dejavu-core
  # the Simplified Chinese translation's characters, which the Japanese face lacks
  fonts-wqy-microhei
  # the zone files the clock reads for TIMEZONE and the system's own zone
  tzdata
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt's own translations, for its dialogs and buttons in the clock's language
  qt6-translations-l10n
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # desktop tests: the other window managers, a session bus for xfwm4 (Xfconf),
  # xclock to measure against (x11-apps)
  xfwm4 metacity dbus-daemon x11-apps
  # a tiling window manager, where the clock must float at its own place
  i3-wm
  # sway through XWayland, headless (tests/gui/x11/sway_session_test.sh), with
  # a plain background (swaybg) and its screenshots (grim) to see the outline
  sway swaybg grim
  # KDE's and GNOME's compositors, each nested on an Xvfb of its own with
  # XWayland (tests/gui/x11/kwin_session_test.sh, mutter_session_test.sh)
  kwin-wayland mutter
  # the kwin test's windows of one colour, a desktop and another (Tk)
  python3-tk
  # the tests' own virtual pointer on sway: libwayland-client and its scanner
  libwayland-dev libwayland-bin
  # a compositor to show soft edges and opacity, and a faked clock for time jumps
  xcompmgr libfaketime
  # the X server's count of the clock's queued ticks (X-Resource), to place a stall by
  libxcb-res0-dev
  # instructions per tick, counted by callgrind (tools/count_tick_instructions.sh)
  valgrind
  # a Wayland session with XWayland, and Qt's Wayland plugin that the clock must not pick
  weston xwayland qt6-wayland
  # the Debian package and its checks (tools/package_test.sh); the autostart
  # entry's tests too: desktop-file-validate, and GLib's launcher (gio) to read
  # back its Exec line
  dpkg-dev file lintian appstream desktop-file-utils man-db libglib2.0-bin
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
