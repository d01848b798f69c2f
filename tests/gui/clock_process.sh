# Sourced by the tests that run the real program: waits for conditions of a
# clock process, never for a fixed time, so a busy machine only makes them slower.

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_until() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# True once the clock process has its handlers for SIGTERM, SIGINT and SIGHUP
# (bits 15, 2 and 1 of SigCgt): from then on each closes the clock as its menu's
# exit does. They are set one after another, so all three are waited for.
catches_term() {
  local mask
  grep -q '^velmorin' "/proc/$1/comm" 2>/dev/null || return 1  # exec has happened
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (0x$mask & 0x4003) == 0x4003 ))
}

# stop_clock PID: TERM once it is ready; its exit status, or 124 when it
# does not end within 30 seconds (an open message box would hold it).
stop_clock() {
  local pid=$1 code=0
  if ! wait_until 30 catches_term "$pid"; then kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return 125; fi
  kill -TERM "$pid"
  if ! wait_until 30 bash -c "! kill -0 $pid 2>/dev/null || grep -q '^State:.*Z' /proc/$pid/status 2>/dev/null"; then
    kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return 124
  fi
  wait "$pid" || code=$?
  return "$code"
}
