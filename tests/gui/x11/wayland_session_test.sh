#!/usr/bin/env bash
# The clock on a Wayland session: a headless weston with XWayland, the
# session's variables set as a Wayland desktop sets them, and Qt's Wayland
# plugin installed. The clock must come up as an X11 window through
# XWayland, cut to its outline, and keep its stored place in the file.
#   wayland_session_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/desktop_session.sh"
program="$1" dial="$2"
for tool in weston Xwayland xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

desktop_session_work wayland clock_pid
runtime="$work/runtime"
mkdir -m 700 "$runtime"
weston_pid=""
# The clock first, then weston, which ends its XWayland.
stop_weston() {
  desktop_session_kill clock_pid
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
}
desktop_session_at_end stop_weston

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --xwayland --socket=velmorin-test \
  --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
if ! wait_until 60 grep -qs 'xserver listening on display :' "$work/weston.log"; then
  echo "weston did not start XWayland:"; cat "$work/weston.log"; exit 1
fi
display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)

cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nFORM_LEFT=40\nFORM_TOP=50\nPLACE=0\n' >"$work/velmorin.INI"
(cd "$work" && exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=velmorin-test \
   XDG_SESSION_TYPE=wayland DISPLAY="$display" ./velmorin) >"$work/clock.log" 2>&1 &
clock_pid=$!

status=0
viewable() {
  local w
  for w in $(DISPLAY="$display" xdotool search --name '^Velmorin$' 2>/dev/null); do
    if DISPLAY="$display" xwininfo -id "$w" | grep -q 'Map State: IsViewable'; then echo "$w"; return 0; fi
  done
  return 1
}
if ! wait_until 60 viewable >/dev/null; then
  echo "FAIL: no clock window on XWayland (the clock went to Wayland, or did not start):"; cat "$work/clock.log"; exit 1
fi
window=$(viewable)
info=$(DISPLAY="$display" xwininfo -id "$window" -shape)
grep -q 'Window shape extents:' <<<"$info" || { echo "FAIL: the clock is not cut to its outline:"; echo "$info"; status=1; }
grep -q 'Width: 200' <<<"$info" || { echo "FAIL: the clock is not at the picture's size:"; echo "$info"; status=1; }
left=$(sed -n 's/.*Absolute upper-left X: *\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$info")
top=$(sed -n 's/.*Absolute upper-left Y: *\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$info")

code=0
stop_clock "$clock_pid" || code=$?
clock_pid=""
[ "$code" -eq 0 ] || { echo "FAIL: the clock ended with status $code"; status=1; }
# weston places X11 windows itself: that place is not the user's, and the
# file keeps the one it held.
grep -qx "FORM_LEFT=40" "$work/velmorin.INI" && grep -qx "FORM_TOP=50" "$work/velmorin.INI" ||
  { echo "FAIL: weston put the clock at $left,$top, and the file no longer holds 40,50:"; cat "$work/velmorin.INI"; status=1; }
exit "$status"
