#!/usr/bin/env bash
# Two monitors of different scales (QT_SCREEN_SCALE_FACTORS, RandR monitors
# on one Xvfb screen): a clock moved from the one at 100 % to the one at
# 200 % doubles in device pixels, with its outline, and halves again when it
# comes back; the INI file gets the logical position where it stood last.
#   mixed_scale_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/scaled_monitors.sh"
program="$1" dial="$2"

scaled_session mixed 2560x1024x24
xrandr --setmonitor LEFT 1280/340x1024/270+0+0 none >/dev/null &&
  xrandr --setmonitor RIGHT 1280/340x1024/270+1280+0 none >/dev/null &&
  xrandr --delmonitor screen >/dev/null 2>&1
xrandr --listmonitors | grep -q ' LEFT ' || { echo "could not make the RandR monitors"; exit 1; }

cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nPLACE=0\nTRNS=1\nFORM_LEFT=101\nFORM_TOP=51\n' >"$work/velmorin.INI"
start_scaled_clock

# The dial is a disc inside its square: its outline reaches within 1 % of every side.
outline_fills() {
  local shape w h rest
  shape=$(xwininfo -shape -id "$window" | awk '/Window shape extents:/ { print $4 }')
  w=${shape%%x*} rest=${shape#*x}
  h=${rest%%+*}
  [ -n "$w" ] && [ "$w" -le "$3" ] && [ "$w" -ge $(($3 * 97 / 100)) ] && [ "$h" -ge $(($4 * 97 / 100)) ]
}
also=outline_fills

what="started on the monitor at 100 %" expect 101 51 200 200

xdotool windowmove "$window" 1500 100
what="moved onto the monitor at 200 %" expect 1500 100 400 400

xdotool windowmove "$window" 300 120
what="moved back" expect 300 120 200 200

end_clock_cleanly
grep -qx 'FORM_LEFT=300' "$work/velmorin.INI" && grep -qx 'FORM_TOP=120' "$work/velmorin.INI" ||
  { echo "FAIL: the INI file does not hold where the clock stood:"; cat "$work/velmorin.INI"; exit 1; }
exit 0
