#!/usr/bin/env bash
# Who can reach the X server that the desktop tests and tools/run.sh start as
# root: the session's own clients, which hold its cookie, and no other local
# user, who could otherwise drive root's window manager and the clock's file
# dialog. The server's files stay in a private folder that goes with it.
#   x_server_access_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../tools/xsession.sh"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "needs root and setpriv to act as another local user: skipped"; exit 77
fi
trap xsession_stop EXIT

other_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
fail() { echo "FAIL ($session): $*"; status=1; }

# reaches EXPECTED WHO COMMAND...: COMMAND's xdpyinfo connects or is refused, as EXPECTED says.
reaches() {
  local expected=$1 who=$2 got
  shift 2
  if "$@" xdpyinfo >/dev/null 2>&1; then got=connects; else got=refused; fi
  [ "$got" = "$expected" ] || fail "$who: $got, expected: $expected"
}

# Each way a script starts the server: alone, or with each window manager.
for session in server openbox xfwm4 metacity; do
  if [ "$session" = server ]; then
    xsession_start_server 640x480x24 || { fail "did not start"; continue; }
  else
    VELMORIN_WM=$session xsession_start 640x480x24 || { fail "did not start"; continue; }
  fi
  dir=$XSESSION_DIR
  reaches connects "the session's own client" env
  reaches refused "another local user" "${other_user[@]}" env -u XAUTHORITY
  reaches refused "another local user naming the cookie file" "${other_user[@]}" env
  reaches refused "a client of root without the cookie" env XAUTHORITY=/dev/null
  if [ "$session" != server ]; then  # a server without clients resets its access list
    xsession_allow_user nobody
    reaches connects "a user the session lets in" "${other_user[@]}" env -u XAUTHORITY
  fi

  [ "$(stat -c '%a %U' "$dir")" = "700 root" ] || fail "the session's folder is $(stat -c '%a %U' "$dir"), not 700 root"
  case "$XAUTHORITY" in "$dir"/*) ;; *) fail "the cookie file $XAUTHORITY is outside the session's folder" ;; esac
  bus_pid=${XSESSION_BUS_PID:-}
  if [ "$session" = xfwm4 ]; then
    case "${DBUS_SESSION_BUS_ADDRESS:-}" in
      "unix:path=$dir/"*) ;;
      *) fail "no session bus of its own in its folder: '${DBUS_SESSION_BUS_ADDRESS:-}'" ;;
    esac
  fi

  xsession_stop
  [ ! -e "$dir" ] || fail "the session's folder $dir is left behind"
  if [ -n "$bus_pid" ] && kill -0 "$bus_pid" 2>/dev/null; then fail "the session bus (PID $bus_pid) still runs"; fi
done
exit "$status"
