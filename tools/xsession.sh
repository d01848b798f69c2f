# Sourced by scripts that need a real X server: starts Xvfb on a display it
# picks itself and a window manager on it, and stops exactly those two
# processes. VELMORIN_WM chooses the window manager: openbox (the default),
# xfwm4 (Xfce) or metacity (GNOME's classic one).
#   xsession_start [WIDTHxHEIGHTxDEPTH]   sets DISPLAY, XSESSION_XVFB_PID, XSESSION_WM_PID
#   xsession_stop

xsession_start() {
    local screen=${1:-1280x1024x24}
    local fifo
    fifo=$(mktemp -u /tmp/velmorin-xvfb.XXXXXX)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XSESSION_XVFB_PID=$!
    local number=""
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "xsession: Xvfb did not start" >&2
        kill "$XSESSION_XVFB_PID" 2>/dev/null || true
        return 1
    fi
    export DISPLAY=":$number"
    XSESSION_WM_LOG=$(mktemp /tmp/velmorin-wm.XXXXXX)
    # The window manager is ready once it owns the screen's WM selection; a
    # busy machine may take a while to start one. One that ends before it is
    # ready is started again, twice at most.
    local attempt i
    for attempt in 1 2 3; do
        case "${VELMORIN_WM:-openbox}" in
            openbox) openbox --sm-disable >>"$XSESSION_WM_LOG" 2>&1 & ;;
            xfwm4) xfwm4 --compositor=off --sm-client-disable >>"$XSESSION_WM_LOG" 2>&1 & ;;
            metacity) metacity --compositor=none --sm-disable >>"$XSESSION_WM_LOG" 2>&1 & ;;
            *) echo "xsession: unknown window manager '${VELMORIN_WM}'" >&2; return 1 ;;
        esac
        XSESSION_WM_PID=$!
        for i in $(seq 1 400); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                rm -f "$XSESSION_WM_LOG"
                return 0
            fi
            kill -0 "$XSESSION_WM_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill "$XSESSION_WM_PID" 2>/dev/null && wait "$XSESSION_WM_PID" 2>/dev/null
        XSESSION_WM_PID=""
    done
    echo "xsession: ${VELMORIN_WM:-openbox} did not start on $DISPLAY; what it said:" >&2
    cat "$XSESSION_WM_LOG" >&2
    rm -f "$XSESSION_WM_LOG"
    return 1
}

xsession_stop() {
    [ -n "${XSESSION_WM_PID:-}" ] && kill "$XSESSION_WM_PID" 2>/dev/null && wait "$XSESSION_WM_PID" 2>/dev/null
    [ -n "${XSESSION_XVFB_PID:-}" ] && kill "$XSESSION_XVFB_PID" 2>/dev/null && wait "$XSESSION_XVFB_PID" 2>/dev/null
    XSESSION_WM_PID=""
    XSESSION_XVFB_PID=""
    return 0
}
