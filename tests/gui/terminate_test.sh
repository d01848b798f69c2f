#!/usr/bin/env bash
# A clock that is told to end by a signal (a session that closes, a kill)
# still writes its settings, as its menu's Exit does.
#   terminate_test.sh VELMORIN DIAL
set -euo pipefail
. "$(dirname "$0")/clock_process.sh"
program="$1" dial="$2"
work=$(mktemp -d /tmp/velmorin-term.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nFORM_LEFT=40\nFORM_TOP=50\nPLACE=7\n' >"$work/velmorin.INI"

status=0
for signal in TERM INT HUP; do
  (cd "$work" && QT_QPA_PLATFORM=offscreen exec ./velmorin) >/dev/null 2>&1 &
  pid=$!
  code=0
  if wait_until 30 catches_term "$pid"; then
    kill -s "$signal" "$pid"
    wait "$pid" || code=$?
  else
    kill -KILL "$pid"; wait "$pid" || code=$?
  fi
  if [ "$code" -ne 0 ]; then
    echo "after SIG$signal the clock ended with status $code instead of closing"; status=1
  fi
  for key in FILENAME=DEFAULT.BMP FORM_LEFT=40 FORM_TOP=50 PLACE=7 MK_SIZE=2; do
    if ! grep -qx "$key" "$work/velmorin.INI"; then
      echo "after SIG$signal the INI file lacks $key:"; cat "$work/velmorin.INI"; status=1
    fi
  done
done
# A signal while the start-up question waits for an answer (the dial is
# missing): the question ends, no dialog follows, and the settings, the
# failed name included, are written as at any exit.
for signal in TERM INT HUP; do
  printf '[VELMORIN]\nFILENAME=missing.bmp\nFORM_LEFT=40\nFORM_TOP=50\n' >"$work/velmorin.INI"
  # The last round's question must not be taken for this one's: the clock's
  # own redirection empties the file only once it has started.
  : >"$work/err"
  (cd "$work" && VELMORIN_TRACE_BOXES=1 QT_QPA_PLATFORM=offscreen exec ./velmorin) >/dev/null 2>"$work/err" &
  pid=$!
  if ! wait_until 30 grep -q '^box: ' "$work/err"; then
    echo "the start-up question did not open"; cat "$work/err"; kill -KILL "$pid"; wait "$pid"; status=1; continue
  fi
  kill -s "$signal" "$pid"
  if ! wait_until 10 bash -c "! kill -0 $pid 2>/dev/null || grep -q '^State:.*Z' /proc/$pid/status 2>/dev/null"; then
    echo "after SIG$signal during the start-up question the clock did not end"; kill -KILL "$pid"; status=1
  fi
  code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || { echo "after SIG$signal during the start-up question the status was $code"; status=1; }
  for key in FILENAME=missing.bmp FORM_LEFT=40 FORM_TOP=50 PLACE=2; do
    grep -qx "$key" "$work/velmorin.INI" || { echo "after SIG$signal during the start-up question the INI file lacks $key"; status=1; }
  done
done
exit "$status"
