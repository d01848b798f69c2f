#!/usr/bin/env bash
# A clock told to end by a signal ends within a second even when it cannot
# close in order: its X server is stopped, so a tick waits for the server's
# reply holding the main loop's lock and the main thread never reaches the
# signal. The process must be gone within a generous limit, its settings
# file whole.
#   terminate_stalled_x_test.sh VELMORIN DIAL
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop_session.sh"
program="$1" dial="$2"

# The grace is one second; the rest is for a busy machine.
limit_ms=3000
# A window manager keeps the server from resetting whenever a clock of a
# round leaves it without clients.
desktop_session stalled 640x480x24 pid
# A server stopped when the test ends goes on, to be stopped in order.
desktop_session_at_end '[ -n "${XSESSION_XVFB_PID:-}" ] && kill -CONT "$XSESSION_XVFB_PID" 2>/dev/null'

cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
mkdir -m 700 "$work/run"

# The main thread waits for a lock (the tick's) or in a poll; once it waits
# for the lock, the stall has reached it.
main_thread_waits_for_lock() { grep -q futex "/proc/$1/wchan" 2>/dev/null; }
now_ms() { date +%s%3N; }

status=0
for signal in TERM INT HUP; do
  printf '[VELMORIN]\nFORM_LEFT=40\nFORM_TOP=50\n' >"$work/velmorin.INI"
  (cd "$work" && XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb exec ./velmorin) >/dev/null 2>"$work/err" &
  pid=$!
  if ! wait_until 30 catches_term "$pid"; then
    echo "the clock did not start:"; cat "$work/err"; status=1; break
  fi
  kill -STOP "$XSESSION_XVFB_PID"
  # Not every design of the tick waits for the server; the limit holds either way.
  wait_until 10 main_thread_waits_for_lock "$pid" || true
  start=$(now_ms)
  kill -s "$signal" "$pid"
  # Asked once: a second look could catch the process half-way through its
  # exit (the leader already a zombie, its threads still going) and disagree.
  ended=0
  wait_until 15 bash -c "! kill -0 $pid 2>/dev/null || grep -q '^State:.*Z' /proc/$pid/status 2>/dev/null" && ended=1
  took=$(( $(now_ms) - start ))
  kill -CONT "$XSESSION_XVFB_PID"
  if [ "$ended" -eq 0 ]; then
    echo "after SIG$signal with the X server stopped the clock still ran after $took ms"; status=1
    kill -KILL "$pid"
  elif [ "$took" -gt "$limit_ms" ]; then
    echo "after SIG$signal with the X server stopped the clock took $took ms to end"; status=1
  fi
  code=0
  wait "$pid" || code=$?
  pid=""
  number=$(kill -l "$signal")
  if [ "$code" -ne 0 ] && [ "$code" -ne $((128 + number)) ]; then
    echo "after SIG$signal the status was $code"; status=1
  fi
  for key in FORM_LEFT=40 FORM_TOP=50; do
    grep -qx "$key" "$work/velmorin.INI" || { echo "after SIG$signal the INI file lacks $key:"; cat "$work/velmorin.INI"; status=1; }
  done
  echo "SIG$signal: gone after $took ms, status $code"
done
exit "$status"
