#!/usr/bin/env bash
# Zoom and opacity on a real desktop: SCALE and OPACITY from the settings
# file at start, Ctrl + wheel zooming the window and its outline about the
# dial's centre, Shift + wheel setting _NET_WM_WINDOW_OPACITY (taken off
# again at 100 %), both saved; the wheel alone changes nothing. Then a zoom
# on a screen of scale 2.
#   zoom_opacity_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/scaled_monitors.sh"
program="$1" dial="$2"

scaled_session zoom 1280x1024x24
cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"

# start_clock [VAR=value...]: the clock with that environment; returns once its window shows.
start_clock() {
  (cd "$work" && exec env "$@" ./velmorin) >"$work/clock.log" 2>&1 &
  clock_pid=$!
  wait_until 30 find_window || { echo "the clock never came onto the screen:"; cat "$work/clock.log"; exit 1; }
}

# The dial is a disc inside its square: its outline reaches within 3 % of every side.
outline_fills() {
  local shape w h rest
  shape=$(xwininfo -shape -id "$window" | awk '/Window shape extents:/ { print $4 }')
  w=${shape%%x*} rest=${shape#*x}
  h=${rest%%+*}
  [ -n "$w" ] && [ "$w" -le "$3" ] && [ "$w" -ge $(($3 * 97 / 100)) ] && [ "$h" -ge $(($4 * 97 / 100)) ]
}
also=outline_fills

opacity_is() {  # PER_CENT, or "none" for no property
  local got
  got=$(xprop -id "$window" _NET_WM_WINDOW_OPACITY 2>/dev/null)
  if [ "$1" = none ]; then
    grep -q 'not found' <<<"$got"
  else
    [ "$got" = "_NET_WM_WINDOW_OPACITY(CARDINAL) = $(awk -v p="$1" 'BEGIN { printf "%.0f", p / 100 * 4294967295 }')" ]
  fi
}
stored() { grep -qx "$1" "$work/velmorin.INI"; }
must() {  # WHAT CHECK...: waits for the check, or fails the test saying what
  local what=$1; shift
  wait_until 30 "$@" && return
  echo "FAIL: $what"
  xprop -id "$window" _NET_WM_WINDOW_OPACITY
  cat "$work/velmorin.INI" "$work/clock.log"
  exit 1
}
# wheel X Y KEY BUTTON COUNT: the wheel turned over X, Y with KEY (or none) held.
wheel() {
  xdotool mousemove "$1" "$2"
  [ "$3" = none ] || xdotool keydown "$3"
  xdotool click --repeat "$5" --delay 50 "$4"
  [ "$3" = none ] || xdotool keyup "$3"
}

printf '[VELMORIN]\nPLACE=0\nTRNS=1\nFORM_LEFT=101\nFORM_TOP=51\nOPACITY=60\n' >"$work/velmorin.INI"
start_clock
what="started at its own size" expect 101 51 200 200
must "OPACITY=60 from the file is not on the window" opacity_is 60

wheel 201 151 ctrl 4 1
what="zoomed to 110 % about the centre" expect 91 41 220 220
must "SCALE=110 was not saved" stored SCALE=110
# A notch at a time, each once the last has settled: xfwm4 can drop a wheel
# event that comes while it is still placing the window the last one resized.
wheel 201 151 ctrl 5 1
what="zoomed back to 100 % about the centre" expect 101 51 200 200
wheel 201 151 ctrl 5 1
what="zoomed to 90 % about the centre" expect 111 61 180 180
wheel 201 151 ctrl 5 1
what="zoomed to 80 % about the centre" expect 121 71 160 160
must "SCALE=80 was not saved" stored SCALE=80

wheel 201 151 shift 5 1
must "Shift + wheel did not set 55 %" opacity_is 55
must "OPACITY=55 was not saved" stored OPACITY=55
wheel 201 151 shift 4 12
must "at 100 % the window still has an opacity" opacity_is none
must "OPACITY=100 was not saved" stored OPACITY=100

before=$(cat "$work/velmorin.INI")
wheel 201 151 none 4 2
wheel 201 151 none 5 2
# The plain wheel's events have come once a zoom after them has.
wheel 201 151 ctrl 4 1
what="zoomed to 90 %, the plain wheel having changed nothing" expect 111 61 180 180
# The zoom after them moves the window and changes SCALE; nothing else changed.
others() { grep -vE '^(SCALE|FORM_LEFT|FORM_TOP)='; }
[ "$(others <"$work/velmorin.INI")" = "$(others <<<"$before")" ] ||
  { echo "FAIL: the plain wheel changed the settings"; diff <(echo "$before") "$work/velmorin.INI"; exit 1; }
end_clock_cleanly
stored SCALE=90 || { echo "FAIL: the zoom is not kept at exit"; cat "$work/velmorin.INI"; exit 1; }

# On a screen of scale 2 the zoom comes on top: 200 x 150 % x 2 device pixels.
printf '[VELMORIN]\nPLACE=0\nTRNS=1\nFORM_LEFT=50\nFORM_TOP=30\nSCALE=150\n' >"$work/velmorin.INI"
start_clock QT_SCALE_FACTOR=2
what="zoomed to 150 % on a screen of scale 2" expect 100 60 600 600
must "a window at 100 % has an opacity" opacity_is none
end_clock_cleanly
exit 0
