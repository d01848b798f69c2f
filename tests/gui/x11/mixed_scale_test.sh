#!/usr/bin/env bash
# Two monitors of different scales (QT_SCREEN_SCALE_FACTORS, RandR monitors
# on one Xvfb screen): a clock moved from the one at 100 % to the one at
# 200 % doubles in device pixels, with its outline, and halves again when it
# comes back; the INI file gets the logical position where it stood last.
#   mixed_scale_test.sh VELMORIN DIAL
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../clock_process.sh"
. "$here/../../../tools/xsession.sh"
program="$1" dial="$2"

work=$(mktemp -d /tmp/velmorin-mixed.XXXXXX)
clock_pid=""
finish() {
  [ -n "$clock_pid" ] && kill -KILL "$clock_pid" 2>/dev/null && wait "$clock_pid" 2>/dev/null
  xsession_stop
  rm -rf "$work"
}
trap finish EXIT

xsession_start 2560x1024x24 || exit 1
xrandr --setmonitor LEFT 1280/340x1024/270+0+0 none >/dev/null &&
  xrandr --setmonitor RIGHT 1280/340x1024/270+1280+0 none >/dev/null &&
  xrandr --delmonitor screen >/dev/null 2>&1
xrandr --listmonitors | grep -q ' LEFT ' || { echo "could not make the RandR monitors"; exit 1; }

cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nPLACE=0\nTRNS=1\nFORM_LEFT=101\nFORM_TOP=51\n' >"$work/velmorin.INI"
(cd "$work" && QT_SCREEN_SCALE_FACTORS="LEFT=1;RIGHT=2" exec ./velmorin) >"$work/clock.log" 2>&1 &
clock_pid=$!

window=""
find_window() {
  window=$(xdotool search --onlyvisible --pid "$clock_pid" --name '^Velmorin$' 2>/dev/null | head -1)
  [ -n "$window" ]
}
# stands_as X Y SIZE: the clock's X window at (X, Y), SIZE pixels square,
# with an outline that fills it but for the dial's transparent corners.
stands_as() {
  local info shape
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  grep -q "Absolute upper-left X:  $1\$" <<<"$info" && grep -q "Absolute upper-left Y:  $2\$" <<<"$info" &&
    grep -q "Width: $3\$" <<<"$info" && grep -q "Height: $3\$" <<<"$info" || return 1
  # The dial is a disc inside its square: its outline reaches within 1 % of every side.
  shape=$(xwininfo -shape -id "$window" | awk '/Window shape extents:/ { print $4 }')
  local w=${shape%%x*} rest=${shape#*x}
  local h=${rest%%+*}
  [ -n "$w" ] && [ "$w" -le "$3" ] && [ "$w" -ge $(($3 * 97 / 100)) ] && [ "$h" -ge $(($3 * 97 / 100)) ]
}
expect() {
  if ! wait_until 30 stands_as "$@"; then
    echo "FAIL: $what: expected the clock at $1, $2, $3 x $3; it has:"
    xwininfo -id "$window" | grep -E 'Absolute|Width|Height'
    xwininfo -shape -id "$window" | grep -E 'shape extents'
    cat "$work/clock.log"
    exit 1
  fi
}

wait_until 30 find_window || { echo "the clock never came onto the screen:"; cat "$work/clock.log"; exit 1; }
what="started on the monitor at 100 %" expect 101 51 200

xdotool windowmove "$window" 1500 100
what="moved onto the monitor at 200 %" expect 1500 100 400

xdotool windowmove "$window" 300 120
what="moved back" expect 300 120 200

stop_clock "$clock_pid"; code=$?; clock_pid=""
[ "$code" -eq 0 ] || { echo "FAIL: the clock ended with status $code"; exit 1; }
grep -qx 'FORM_LEFT=300' "$work/velmorin.INI" && grep -qx 'FORM_TOP=120' "$work/velmorin.INI" ||
  { echo "FAIL: the INI file does not hold where the clock stood:"; cat "$work/velmorin.INI"; exit 1; }
exit 0
