#!/usr/bin/env bash
# A clock started with the session, while the window manager is still
# starting: its first map request goes to a window manager that takes it and
# never carries it out (redirect_holder), then the real window manager
# starts. The clock must still come onto the screen, at the picture's size.
#   late_window_manager_test.sh VELMORIN DIAL REDIRECT_HOLDER
set -uo pipefail
. "$(dirname "$0")/desktop_session.sh"
program="$1" dial="$2" holder="$3"

# The X server alone: the window manager comes later.
desktop_session_server latewm 1280x1024x24 clock_pid holder_pid wm_pid

"$holder" >"$work/holder.out" 2>&1 &
holder_pid=$!
wait_until 30 grep -qx ready "$work/holder.out" || { echo "the redirect holder did not start:"; cat "$work/holder.out"; exit 1; }

cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nPLACE=1\nFORM_LEFT=100\nFORM_TOP=80\n' >"$work/velmorin.INI"
(cd "$work" && exec ./velmorin) >"$work/clock.log" 2>&1 &
clock_pid=$!

wait_until 30 grep -qx 'map request' "$work/holder.out" ||
  { echo "the clock never asked to be mapped:"; cat "$work/clock.log"; exit 1; }
desktop_session_kill holder_pid

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
wait_until 30 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
  { echo "openbox did not start"; exit 1; }

viewable() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Velmorin$' 2>/dev/null); do
    xwininfo -id "$w" | grep -q 'Width: 200' && return 0
  done
  return 1
}
if ! wait_until 30 viewable; then
  echo "FAIL: the clock never came onto the screen after its first map was lost:"
  for w in $(xdotool search --name '^Velmorin$' 2>/dev/null); do xwininfo -id "$w" | grep -E 'Map State|Width|Height'; done
  exit 1
fi
exit 0
