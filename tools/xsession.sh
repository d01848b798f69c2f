# Sourced by scripts that need a real X server: starts Xvfb on a display it
# picks itself and a window manager on it, and stops exactly what it started.
# VELMORIN_WM chooses the window manager: openbox (the default), xfwm4 (Xfce),
# metacity (GNOME's classic one) or i3 (a tiling one, with a configuration of
# the session's own that holds none of the user's rules).
# The server takes only clients that hold its cookie (XAUTHORITY), so no other
# local user can drive what runs on it; its files live in a private folder.
# A window manager that keeps its settings behind a session bus (xfwm4 reads
# Xfconf) gets a bus of its own, and so does every client started after it.
#   xsession_start [WIDTHxHEIGHTxDEPTH]   sets and exports DISPLAY and XAUTHORITY
#                                         (and DBUS_SESSION_BUS_ADDRESS where a bus
#                                         runs); sets XSESSION_XVFB_PID, XSESSION_WM_PID,
#                                         XSESSION_BUS_PID, XSESSION_DIR
#   xsession_start_server [WIDTHxHEIGHTxDEPTH]   the same without a window manager
#   xsession_allow_user USER              lets USER's clients connect too
#   xsession_stop

# xsession_read_started FIFO WHAT: the first line that WHAT, just started,
# writes into FIFO; fails saying so when none comes within 20 seconds.
xsession_read_started() {
    local line=""
    read -r -t 20 line <"$1" || true
    if [ -z "$line" ]; then
        echo "xsession: $2 did not start" >&2
        return 1
    fi
    echo "$line"
}

# xsession_start_xvfb SCREEN: Xvfb with a fresh cookie; sets DISPLAY and
# XAUTHORITY, and XSESSION_XVFB_PID.
xsession_start_xvfb() {
    local cookie number
    cookie=$(mcookie)
    : >"$XSESSION_DIR/server.auth"
    : >"$XSESSION_DIR/client.auth"
    # The server reads every cookie of its file whatever display it names; the
    # clients' file needs the display number, known once the server runs.
    xauth -q -f "$XSESSION_DIR/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
    mkfifo "$XSESSION_DIR/displayfd"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -auth "$XSESSION_DIR/server.auth" \
        3>"$XSESSION_DIR/displayfd" >/dev/null 2>&1 &
    XSESSION_XVFB_PID=$!
    number=$(xsession_read_started "$XSESSION_DIR/displayfd" Xvfb) || return 1
    export DISPLAY=":$number"
    export XAUTHORITY="$XSESSION_DIR/client.auth"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
}

# xsession_start_bus: a session bus of the session's own, reachable only
# through the private folder.
xsession_start_bus() {
    local address
    mkfifo "$XSESSION_DIR/busaddress"
    dbus-daemon --session --nofork --nosyslog --address="unix:path=$XSESSION_DIR/bus" \
        --print-address=3 3>"$XSESSION_DIR/busaddress" >/dev/null 2>&1 &
    XSESSION_BUS_PID=$!
    address=$(xsession_read_started "$XSESSION_DIR/busaddress" "the session bus (dbus-daemon)") || return 1
    export DBUS_SESSION_BUS_ADDRESS="$address"
}

xsession_start_server() {
    XSESSION_DIR=$(mktemp -d /tmp/velmorin-xsession.XXXXXX)
    XSESSION_SAVED_XAUTHORITY=${XAUTHORITY-}
    XSESSION_SAVED_BUS=${DBUS_SESSION_BUS_ADDRESS-}
    xsession_start_xvfb "${1:-1280x1024x24}" || { xsession_stop; return 1; }
}

xsession_start() {
    local screen=${1:-1280x1024x24}
    local wm=${VELMORIN_WM:-openbox}
    case "$wm" in
        openbox | xfwm4 | metacity | i3) ;;
        *) echo "xsession: unknown window manager '$wm'" >&2; return 1 ;;
    esac
    xsession_start_server "$screen" || return 1
    if [ "$wm" = xfwm4 ]; then
        xsession_start_bus || { xsession_stop; return 1; }
    fi
    local log="$XSESSION_DIR/wm.log"
    if [ "$wm" = i3 ]; then
        # i3's defaults and nothing else: no bar, no rules, no key bindings,
        # and its IPC socket in the private folder.
        printf '%s\n' "font pango:monospace 8" "ipc-socket $XSESSION_DIR/i3.sock" >"$XSESSION_DIR/i3.config"
    fi
    # The window manager is ready once it owns the screen's WM selection; a
    # busy machine may take a while to start one. One that ends before it is
    # ready is started again, twice at most.
    local attempt i
    for attempt in 1 2 3; do
        case "$wm" in
            openbox) openbox --sm-disable >>"$log" 2>&1 & ;;
            xfwm4) xfwm4 --compositor=off --sm-client-disable >>"$log" 2>&1 & ;;
            metacity) metacity --compositor=none --sm-disable >>"$log" 2>&1 & ;;
            i3) i3 -c "$XSESSION_DIR/i3.config" >>"$log" 2>&1 & ;;
        esac
        XSESSION_WM_PID=$!
        for i in $(seq 1 400); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                return 0
            fi
            kill -0 "$XSESSION_WM_PID" 2>/dev/null || break
            sleep 0.05
        done
        if kill "$XSESSION_WM_PID" 2>/dev/null; then wait "$XSESSION_WM_PID" 2>/dev/null || true; fi
        XSESSION_WM_PID=""
    done
    echo "xsession: $wm did not start on $DISPLAY; what it said:" >&2
    cat "$log" >&2
    xsession_stop
    return 1
}

# Server-interpreted access: the server checks the connecting process's user,
# so USER needs no copy of the cookie. It lasts while the window manager is
# connected: a server left without clients resets its access list.
xsession_allow_user() {
    xhost "+si:localuser:$1" >/dev/null
}

xsession_stop() {
    local pid
    # A server a test stopped takes its SIGTERM only once it goes on.
    if [ -n "${XSESSION_XVFB_PID:-}" ]; then kill -CONT "$XSESSION_XVFB_PID" 2>/dev/null || true; fi
    for pid in "${XSESSION_WM_PID:-}" "${XSESSION_BUS_PID:-}" "${XSESSION_XVFB_PID:-}"; do
        # Under set -e a status of a killed process must not end the caller.
        if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
    done
    XSESSION_WM_PID=""
    XSESSION_BUS_PID=""
    XSESSION_XVFB_PID=""
    if [ -n "${XSESSION_DIR:-}" ]; then
        rm -rf "$XSESSION_DIR"
        XSESSION_DIR=""
        if [ -n "$XSESSION_SAVED_XAUTHORITY" ]; then export XAUTHORITY="$XSESSION_SAVED_XAUTHORITY"; else unset XAUTHORITY; fi
        if [ -n "$XSESSION_SAVED_BUS" ]; then
            export DBUS_SESSION_BUS_ADDRESS="$XSESSION_SAVED_BUS"
        else
            unset DBUS_SESSION_BUS_ADDRESS
        fi
    fi
    return 0
}
