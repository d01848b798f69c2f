#!/usr/bin/env bash
# A monitor at 200 % connected while the clock shows a zoomed PNG dial whose
# face fits its memory budget there only at a smaller zoom: moved onto it,
# the clock shows the dial at the largest zoom that fits and says so, as a
# BMP dial is shown, rather than dropping it; moved back, the zoom asked.
#   monitor_added_zoom_test.sh VELMORIN CAUGHT_UP
# (CAUGHT_UP: the caught_up program of the desktop tests.)
set -uo pipefail
. "$(dirname "$0")/scaled_monitors.sh"
program="$1" caught_up="$2"

scaled_session monitor-added-zoom 5400x3400x24
xrandr --setmonitor LEFT 2000/530x3400/900+0+0 none >/dev/null
# Xvfb's own monitor spans the whole screen, over LEFT and the RIGHT to come;
# a desktop's monitors do not overlap (see scaled_monitors.sh).
xrandr --delmonitor screen >/dev/null 2>&1
xrandr --listmonitors | grep -q ' LEFT ' || { echo "could not make the RandR monitor"; exit 1; }

# 1200 x 1200 opaque pixels, a few kilobytes: at 150 % its face fits at
# scale 1; at scale 2 only up to 136 %.
python3 - "$work/dial.png" <<'PY' || { echo "could not write the PNG dial"; exit 1; }
import struct, sys, zlib
side = 1200
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\x80\x80\xc0\xff" * side for _ in range(side))
with open(sys.argv[1], "wb") as png:
    png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
PY
cp "$program" "$work/velmorin"
# A face of 3264 x 3264 pixels takes a busy machine a while at each change;
# on the monitor at 200 % the clock's round trips have taken 25 s.
expect_limit=90
printf '[VELMORIN]\nFILENAME=dial.png\nPLACE=0\nTRNS=0\nSCALE=150\nFORM_LEFT=10\nFORM_TOP=10\n' >"$work/velmorin.INI"
start_scaled_clock

what="started with the dial on the only monitor, at 150 %" expect 10 10 1800 1800

xrandr --setmonitor RIGHT 3400/900x3400/900+2000+0 none >/dev/null
xrandr --listmonitors | grep -q ' RIGHT ' || { echo "could not connect the second monitor"; exit 1; }
# Each move once the clock and the window manager have handled all before
# it: the new monitor, and the clock's own change of size.
"$caught_up" --within 90 "$window" || { echo "FAIL: the clock stopped answering after the monitor came"; exit 1; }
xdotool windowmove "$window" 2010 10
what="moved onto the monitor at 200 % connected since, at 136 %" expect 2010 10 3264 3264
grep -q 'dial.png: the face of this picture does not fit in memory at 150%; shown at 136%' "$work/clock.log" ||
  { echo "FAIL: the clock did not say at which zoom it shows the dial:"; cat "$work/clock.log"; exit 1; }

"$caught_up" --within 90 "$window" || { echo "FAIL: the clock stopped answering on the monitor at 200 %"; exit 1; }
xdotool windowmove "$window" 100 10
what="moved back, at 150 % again" expect 100 10 1800 1800
# A face this large may take the clock longer than its grace to end: its
# ending is monitor_added_memory's to check.
exit 0
