#!/usr/bin/env bash
# Runs one desktop test program in the session every desktop test starts
# (desktop_session.sh): an X server of its own (Xvfb on a display it picks
# itself, that takes only clients holding its cookie) with a window manager
# (VELMORIN_WM; openbox by default), and stops exactly what it started.
#   run_on_xvfb.sh PROGRAM [ARGS...]
set -u
. "$(cd "$(dirname "$0")" && pwd)/desktop_session.sh"

# 1280 x 1024 holds the 1024 x 1024 test picture whole.
desktop_session xvfb 1280x1024x24 child
# A test that stops its server to see the clock through a stall signals it by this PID.
export XSESSION_XVFB_PID
# A window manager that ended under the tests fails those after it: what
# it said is shown with their failures.
say_if_the_window_manager_ended() {
  local pid=${XSESSION_WM_PID:-}
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null && return 0
  echo "run_on_xvfb: ${VELMORIN_WM:-openbox} ended during the tests; what it said:"
  cat "$XSESSION_DIR/wm.log"
}
"$@" &
child=$!
wait "$child"
status=$?
child=""
say_if_the_window_manager_ended
exit "$status"
