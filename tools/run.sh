#!/usr/bin/env bash
# Builds Velmorin and runs the clock on the default dial. The INI file is
# written beside the executable (build/default/bin/velmorin.INI).
# Without a display, the clock runs on a virtual X server for a few seconds
# and a screenshot is saved instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velmorin

bin="$root/build/default/bin"
cd "$bin"  # DEFAULT.BMP is looked up in the current folder

if [ -n "${DISPLAY:-}" ] && xprop -root >/dev/null 2>&1; then
    exec ./velmorin
fi

. "$root/tools/xsession.sh"
trap xsession_stop EXIT
xsession_start 640x480x24
./velmorin &
clock=$!
sleep 4
shot="$root/build/default/velmorin-screenshot.png"
import -window root "$shot"
kill "$clock" 2>/dev/null || true
wait "$clock" 2>/dev/null || true
echo "No display here: the clock ran on a virtual X server; screenshot saved to $shot"
