#!/usr/bin/env bash
# Runs one desktop test program on an X server of its own (Xvfb on a display
# it picks itself, that takes only clients holding its cookie) with a window
# manager (VELMORIN_WM; openbox by default), and stops exactly what it started.
#   run_on_xvfb.sh PROGRAM [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../tools/xsession.sh"

child=""
finish() {
    [ -n "$child" ] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
    xsession_stop
}
trap finish EXIT
trap 'exit 143' TERM INT

# 1280 x 1024 holds the 1024 x 1024 test picture whole.
xsession_start 1280x1024x24 || exit 1
# A test that stops its server to see the clock through a stall signals it by this PID.
export XSESSION_XVFB_PID
"$@" &
child=$!
wait "$child"
status=$?
child=""
exit "$status"
