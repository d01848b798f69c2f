#!/usr/bin/env bash
# A monitor at 200 % connected while the clock runs a dial whose face fits
# in its memory budget only at 100 %: moved onto it, the clock drops the
# picture before painting it there and goes on at the layout's size, and its
# memory does not grow; the settings keep the dial's name.
#   monitor_added_memory_test.sh VELMORIN
set -uo pipefail
. "$(dirname "$0")/scaled_monitors.sh"
program="$1"

scaled_session monitor-added 2560x2600x24
xrandr --setmonitor LEFT 1280/340x2600/690+0+0 none >/dev/null
# Xvfb's own monitor spans the whole screen, over LEFT and the RIGHT to come;
# a desktop's monitors do not overlap (see scaled_monitors.sh).
xrandr --delmonitor screen >/dev/null 2>&1
xrandr --listmonitors | grep -q ' LEFT ' || { echo "could not make the RandR monitor"; exit 1; }

# 1200 x 2400 pixels at 4 bits, run-length encoded in 120 bytes: about 70 MB
# of face at scale 1, 290 MB at scale 2, beyond the 256 MiB budget.
{
  printf 'BM\x78\0\0\0\0\0\0\0\x76\0\0\0'                              # file header
  printf '\x28\0\0\0\xb0\x04\0\0\x60\x09\0\0\x01\0\x04\0\x02\0\0\0\x02\0\0\0'  # 1200 x 2400, RLE4
  head -c 16 /dev/zero
  head -c 64 /dev/zero | tr '\0' '\200'                              # colour table
  printf '\0\1'                                                      # end of bitmap
} >"$work/DEFAULT.BMP"
cp "$program" "$work/velmorin"
printf '[VELMORIN]\nPLACE=0\nTRNS=0\nFORM_LEFT=10\nFORM_TOP=10\n' >"$work/velmorin.INI"
start_scaled_clock

peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$clock_pid/status"; }

what="started with the dial on the only monitor, at 100 %" expect 10 10 1200 2400
before=$(peak_kib)

xrandr --setmonitor RIGHT 1280/340x2600/690+1280+0 none >/dev/null
xrandr --listmonitors | grep -q ' RIGHT ' || { echo "could not connect the second monitor"; exit 1; }
xdotool windowmove "$window" 1300 10
what="moved onto the monitor at 200 % connected since" expect 1300 10 510 454
grep -q 'does not fit in memory at scale 2' "$work/clock.log" ||
  { echo "FAIL: the clock did not say why the picture went:"; cat "$work/clock.log"; exit 1; }
after=$(peak_kib)
# Painted at 200 %, the face would have taken some 200 MB more.
if [ $((after - before)) -gt $((64 * 1024)) ]; then
  echo "FAIL: the clock's peak memory grew from $before KiB to $after KiB on the monitor at 200 %"; exit 1
fi

xdotool windowmove "$window" 100 10
what="moved back, without the picture" expect 100 10 255 227

end_clock_cleanly
grep -qx 'FILENAME=DEFAULT.BMP' "$work/velmorin.INI" ||
  { echo "FAIL: the INI file lost the dial's name:"; cat "$work/velmorin.INI"; exit 1; }
exit 0
