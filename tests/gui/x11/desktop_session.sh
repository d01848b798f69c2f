# Sourced by the shell desktop tests, the one start and end of their
# sessions: a private work folder of the test's own and, where the test asks
# for one, the X session (tools/xsession.sh); at the end, however the test
# ends (a timeout's TERM too), the processes it started killed by their PIDs,
# the session stopped and the folder removed. The waits come with it
# (tests/gui/clock_process.sh).
#   desktop_session NAME SCREEN VARIABLE...
#       makes $work (/tmp/velmorin-NAME.XXXXXX) and starts the session, a
#       window manager on an Xvfb with a screen of SCREEN (WIDTHxHEIGHTxDEPTH);
#       at the end the PIDs that the VARIABLEs then hold, each of a process
#       the test started, are killed
#   desktop_session_server NAME SCREEN VARIABLE...
#       the same with the Xvfb alone: the test starts the window manager or
#       the compositor that runs on it
#   desktop_session_work NAME VARIABLE...
#       the same without an X server: a compositor of the test's own
#   desktop_session_at_end COMMAND   runs COMMAND first at the end (a
#       compositor stopped in order, its clients first)
desktop_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$desktop_session_dir/../../../tools/xsession.sh"
. "$desktop_session_dir/../clock_process.sh"

desktop_session_pids=()
desktop_session_first=""

desktop_session_work() {
  work=$(mktemp -d "/tmp/velmorin-$1.XXXXXX")
  chmod 700 "$work"
  shift
  desktop_session_pids=("$@")
  local desktop_session_var
  for desktop_session_var in "$@"; do printf -v "$desktop_session_var" '%s' ""; done
  trap desktop_session_end EXIT
  trap 'exit 143' TERM INT
}

desktop_session() {
  local screen=$2
  desktop_session_work "$1" "${@:3}"
  xsession_start "$screen" || exit 1
}

desktop_session_server() {
  local screen=$2
  desktop_session_work "$1" "${@:3}"
  xsession_start_server "$screen" || exit 1
}

desktop_session_at_end() { desktop_session_first=$1; }

# desktop_session_kill VARIABLE: kills the process whose PID VARIABLE holds
# and forgets it; a PID once waited for may be another process's.
desktop_session_kill() {
  local desktop_session_pid=${!1:-}
  [ -n "$desktop_session_pid" ] && kill -KILL "$desktop_session_pid" 2>/dev/null &&
    wait "$desktop_session_pid" 2>/dev/null
  printf -v "$1" '%s' ""
}

desktop_session_end() {
  [ -n "$desktop_session_first" ] && eval "$desktop_session_first"
  # Names of their own, so that a test's variable of any name is read.
  local desktop_session_var
  for desktop_session_var in "${desktop_session_pids[@]}"; do desktop_session_kill "$desktop_session_var"; done
  xsession_stop
  rm -rf "$work"
}
