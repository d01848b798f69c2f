# Sourced by scripts that run the clock on an X server of their own
# (tools/xsession.sh): find the clock's window and look at what it shows.
#   clock_window_wait PID [SECONDS]          prints the id of PID's shown window
#   clock_window_geometry WINDOW             prints X Y WIDTH HEIGHT on the screen
#   clock_window_painted WINDOW              true once the window shows a picture
#   clock_window_shot WINDOW FILE [MARGIN]   saves the window and MARGIN pixels
#                                            around it, within the screen

clock_window_title='Velmorin'

clock_window_wait() {
    local pid=$1 limit=${2:-30} id
    local deadline=$((SECONDS + limit))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the clock (PID $pid) ended before its window showed" >&2
            return 1
        fi
        # Qt keeps hidden windows of the same title (the dialogs): only a
        # viewable one is the clock.
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${clock_window_title}\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window of the clock (PID $pid) showed within $limit s" >&2
    return 1
}

clock_window_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { if (w == "") exit 1; print x, y, w, h }'
}

clock_window_shot() {
    local window=$1 file=$2 margin=${3:-0}
    local x y w h sw sh
    read -r x y w h < <(clock_window_geometry "$window") || return 1
    read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
    local left=$((x - margin)) top=$((y - margin)) right=$((x + w + margin)) bottom=$((y + h + margin))
    [ "$left" -lt 0 ] && left=0
    [ "$top" -lt 0 ] && top=0
    [ "$right" -gt "$sw" ] && right=$sw
    [ "$bottom" -gt "$sh" ] && bottom=$sh
    # -strip: no time stamps in the file, so the same picture gives the same bytes.
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip "$file"
}

# True once the window shows a picture rather than one flat colour: Qt maps
# the window before its first paint.
clock_window_painted() {
    local x y w h spread
    read -r x y w h < <(clock_window_geometry "$1") || return 1
    spread=$(import -window root -crop "${w}x$h+$x+$y" -format '%[fx:standard_deviation]' info: 2>/dev/null) || return 1
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'
}
