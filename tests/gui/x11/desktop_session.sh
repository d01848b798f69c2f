# Sourced by the shell desktop tests: the X session (tools/xsession.sh) and
# a work folder of the test's own, and at the end, however the test ends,
# the processes it started killed by their PIDs, the session stopped and the
# folder removed. The waits come with it (tests/gui/clock_process.sh).
#   desktop_session NAME SCREEN VARIABLE...
#       makes $work (/tmp/velmorin-NAME.XXXXXX) and starts the session on a
#       screen of SCREEN (WIDTHxHEIGHTxDEPTH); at the end the PIDs that the
#       VARIABLEs then hold, each of a process the test started, are killed
#   desktop_session_at_end COMMAND   runs COMMAND first at the end
desktop_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$desktop_session_dir/../../../tools/xsession.sh"
. "$desktop_session_dir/../clock_process.sh"

desktop_session_pids=()
desktop_session_first=""

desktop_session() {
  work=$(mktemp -d "/tmp/velmorin-$1.XXXXXX")
  local screen=$2
  shift 2
  desktop_session_pids=("$@")
  local desktop_session_var
  for desktop_session_var in "$@"; do printf -v "$desktop_session_var" '%s' ""; done
  trap desktop_session_end EXIT
  xsession_start "$screen" || exit 1
}

desktop_session_at_end() { desktop_session_first=$1; }

desktop_session_end() {
  [ -n "$desktop_session_first" ] && eval "$desktop_session_first"
  # Names of their own, so that a test's variable of any name is read.
  local desktop_session_var desktop_session_pid
  for desktop_session_var in "${desktop_session_pids[@]}"; do
    desktop_session_pid=${!desktop_session_var:-}
    [ -n "$desktop_session_pid" ] && kill -KILL "$desktop_session_pid" 2>/dev/null &&
      wait "$desktop_session_pid" 2>/dev/null
  done
  xsession_stop
  rm -rf "$work"
}
