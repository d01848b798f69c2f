#!/usr/bin/env bash
# What the user changes while the clock runs is in its INI file at once, so it
# survives a clock killed with SIGKILL and an X server that goes away under it
# (a logout that stops the server first, a crash). Each round starts the
# clock, makes one to three changes as a person would (the menu's places and
# 移動許可, a drag, the settings dialog's OK or Apply), then kills the clock or
# its X server a random moment later, and reads the file: it is whole, and
# holds every change the clock had taken. The first rounds go through each kind
# of change with each kind of kill; the rest are random. In some rounds the kill
# comes right after the last change, before the clock can have taken it: the
# file is still whole and holds the old value or the new one.
#   settings_survive_test.sh VELMORIN DIAL ROUNDS CAUGHT_UP
# (CAUGHT_UP: the caught_up program of the desktop tests.)
# VELMORIN_SOAK_SEED repeats the random rounds of an earlier run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop_session.sh"
. "$here/../../../tools/clock_window.sh"

program=$(realpath "$1") dial=$(realpath "$2") rounds=${3:-100} caught_up=$(realpath "$4")
seed=${VELMORIN_SOAK_SEED:-$$}
RANDOM=$seed
echo "settings_survive: $rounds rounds, seed $seed (VELMORIN_SOAK_SEED repeats them)"

# Each X server killed in a round is started again for the next one.
desktop_session survive 800x600x24 clock
ini="$work/velmorin.INI"

# The values the file must hold; `racing` names the keys of a change the clock
# may not have taken before the kill, `previous` their values before it.
declare -A want previous
racing=""
want=([PLACE]=0 [MOVE]=1 [FORM_LEFT]=100 [FORM_TOP]=80 [P0X]=0)
failures=0
fail() {
    local shot="$PWD/screenshot-settings-survive-${VELMORIN_WM:-openbox}-$round.png"
    echo "round $round: $*" >&2
    [ -n "${XSESSION_XVFB_PID:-}" ] && import -window root "$shot" 2>/dev/null && echo "(the screen: $shot)" >&2
    failures=$((failures + 1))
}

ini_value() { sed -n "s/^$1=//p" "$ini" | tr -d '\r'; }

keys_in_order="FILENAME TRNS P0X P0Y H_COLOR H_LENGTH M_COLOR M_LENGTH S_COLOR S_LENGTH MK_COLOR MK_LENGTH MK_SIZE FORM_LEFT FORM_TOP MOVE PLACE"

# A whole file: the section, then each key once with a value of its kind.
check_whole() {
    local key count value
    if [ "$(head -n 1 "$ini")" != "[VELMORIN]" ]; then
        fail "the file does not begin with its section:"; cat "$ini" >&2; return
    fi
    for key in $keys_in_order; do
        count=$(grep -c "^$key=" "$ini")
        if [ "$count" -ne 1 ]; then fail "the file has $key $count times:"; cat "$ini" >&2; return; fi
        value=$(ini_value "$key")
        if [ "$key" != FILENAME ] && ! [[ "$value" =~ ^-?[0-9]+$ ]]; then
            fail "the file's $key is '$value'"; return
        fi
    done
}

check_kept() {
    local key value
    for key in "${!want[@]}"; do
        value=$(ini_value "$key")
        [ "$value" = "${want[$key]}" ] && continue
        if [[ " $racing " == *" $key "* ]] && [ "$value" = "${previous[$key]}" ]; then continue; fi
        fail "after $what and $kill_kind, the file has $key=$value, not ${want[$key]}:"
        cat "$ini" >&2
    done
}

start_session() {
    xsession_start 800x600x24 || { echo "settings_survive: no X session" >&2; exit 1; }
}

start_clock() {
    (cd "$work" && VELMORIN_TRACE_MENU=1 exec "$program" --config "$ini") 2>"$work/err" &
    clock=$!
    window=$(clock_window_wait "$clock" 60) || { cat "$work/err" >&2; exit 1; }
    # Once its handlers run, the clock has read the file and taken the place.
    wait_until 30 catches_term "$clock" || { echo "the clock did not come up" >&2; exit 1; }
}

menus_shown() { grep -c '^menu: ' "$work/err"; }
windows_shown() { xdotool search --all --onlyvisible --pid "$clock" 2>/dev/null | sort; }

# The clock's menu: the window it showed after the right click.
menu_window() { comm -13 "$work/windows-before" <(windows_shown) | head -n 1; }
menu_up() { [ "$(menus_shown)" -gt "$1" ] && [ -n "$(menu_window)" ]; }
shown_now() { xdotool search --all --onlyvisible --pid "$clock" 2>/dev/null | grep -qx "$1"; }

# Right click on the dial, then the item UPS places above the bottom. Every
# other click 12 pixels to the right: two right clicks at one spot within
# Qt's double-click time are a double click, whose second press closes the
# menu the first opened.
right_clicks=0
choose() {
    local ups=$1 shown menu keys=() i
    shown=$(menus_shown)
    windows_shown >"$work/windows-before"
    right_clicks=$((right_clicks + 1))
    xdotool mousemove "$((want[FORM_LEFT] + 100 + right_clicks % 2 * 12))" "$((want[FORM_TOP] + 100))" click 3
    if ! wait_until 20 menu_up "$shown"; then
        fail "a right click on the clock opened no menu"; return 1
    fi
    menu=$(menu_window)
    # The menu takes the keyboard once the clock has handled its showing.
    "$caught_up" "$menu" || { fail "the clock stopped answering with its menu up"; return 1; }
    for ((i = 0; i < ups; i++)); do keys+=(Up); done
    xdotool key --delay 40 "${keys[@]}" Return
    if ! wait_until 20 eval '! shown_now "$menu"'; then
        fail "the menu stayed open"; return 1
    fi
}

state_shows_place() {
    local state
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null) || return 1
    case "$1" in
        1) [[ "$state" == *_NET_WM_STATE_ABOVE* ]] ;;
        2) [[ "$state" == *_NET_WM_STATE_BELOW* ]] ;;
        *) [[ "$state" != *_NET_WM_STATE_ABOVE* && "$state" != *_NET_WM_STATE_BELOW* ]] ;;
    esac
}

file_holds() { [ "$(ini_value "$1")" = "$2" ]; }

# Each change sets `want`, and waits until the clock has taken it unless the
# round races the kill against it.
change_place() {
    local place=$(((want[PLACE] + 1 + RANDOM % 2) % 3))
    what="choosing place $place"
    local ups=(4 5 3)  # 通常, 最前面, 最後面 counted from the bottom
    previous[PLACE]=${want[PLACE]}
    choose "${ups[$place]}" || return 1
    want[PLACE]=$place
    $race && { racing+=" PLACE"; return 0; }
    # The clock writes the file before it asks the window manager.
    wait_until 20 state_shows_place "$place" || { fail "the window manager never showed place $place"; return 1; }
}

change_move() {
    what="turning 移動許可 $([ "${want[MOVE]}" = 1 ] && echo off || echo on)"
    previous[MOVE]=${want[MOVE]}
    choose 2 || return 1
    want[MOVE]=$((1 - want[MOVE]))
    $race && { racing+=" MOVE"; return 0; }
    wait_until 20 file_holds MOVE "${want[MOVE]}" || fail "the file never showed $what"
}

change_by_drag() {
    local x=${want[FORM_LEFT]} y=${want[FORM_TOP]} dx dy i gx gy gw gh
    dx=$((RANDOM % 121 - 60)) dy=$((RANDOM % 121 - 60))
    ((x + dx < 0 || x + dx > 560)) && dx=$((-dx))
    ((y + dy < 0 || y + dy > 360)) && dy=$((-dy))
    what="dragging the clock by $dx, $dy"
    xdotool mousemove "$((x + 100))" "$((y + 100))" mousedown 1
    # The window manager takes the move over once the pointer moves.
    for i in 1 2 3 4 5 6; do
        xdotool mousemove "$((x + 100 + dx * i / 6))" "$((y + 100 + dy * i / 6))"
    done
    xdotool mousemove "$((x + 101 + dx))" "$((y + 100 + dy))" mousemove "$((x + 100 + dx))" "$((y + 100 + dy))" mouseup 1
    previous[FORM_LEFT]=$x previous[FORM_TOP]=$y
    if ! wait_until 20 bash -c ". '$here/../../../tools/clock_window.sh'; read -r gx gy _ < <(clock_window_geometry $window); [ \"\$gx \$gy\" = '$((x + dx)) $((y + dy))' ]"; then
        # A window manager that took the press late moves the clock less far:
        # what the person sees is where it stands.
        read -r gx gy gw gh < <(clock_window_geometry "$window")
        dx=$((gx - x)) dy=$((gy - y))
        what+=" (it moved by $dx, $dy)"
    fi
    want[FORM_LEFT]=$((x + dx)) want[FORM_TOP]=$((y + dy))
    $race && { racing+=" FORM_LEFT FORM_TOP"; return 0; }
    wait_until 20 bash -c "grep -qx 'FORM_LEFT=${want[FORM_LEFT]}' '$ini' && grep -qx 'FORM_TOP=${want[FORM_TOP]}' '$ini'" ||
        fail "the file never showed where the drag left the clock (${want[FORM_LEFT]}, ${want[FORM_TOP]})"
}

dialog_has_focus() {
    local dialog
    dialog=$(xdotool search --all --onlyvisible --pid "$clock" --name '^設定$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$dialog" ]
}

# P0X by one step of 10 in the settings dialog, then OK, or Apply and Cancel.
change_in_dialog() {
    local how=$1 key step
    if [ "${want[P0X]}" -ge 50 ]; then key=Down step=-10; else key=Up step=10; fi
    what="changing 中心 X in the settings dialog by $step, then $how"
    choose 6 || return 1
    if ! wait_until 20 dialog_has_focus; then
        fail "choosing 設定 opened no dialog that took the keyboard"; return 1
    fi
    local dialog left top
    dialog=$(xdotool search --all --onlyvisible --pid "$clock" --name '^設定$' | head -n 1)
    # Qt makes the dialog its active window once it has handled the focus.
    if ! "$caught_up" "$dialog"; then
        fail "the settings dialog stopped answering"; return 1
    fi
    # Clicked, as a person would: the dialog is kept between showings and
    # comes back with the focus where it was left.
    read -r left top _ < <(clock_window_geometry "$dialog")
    xdotool mousemove "$((left + 80))" "$((top + 82))" click 1 key "$key"  # the field of 中心 X
    if [ "$how" = OK ]; then
        xdotool key Return
    else
        xdotool mousemove "$((left + 176))" "$((top + 212))" click 1  # 適用
    fi
    previous[P0X]=${want[P0X]}
    want[P0X]=$((want[P0X] + step))
    wait_until 20 file_holds P0X "${want[P0X]}" || fail "the file never showed $what"
    if [ "$how" = Apply ]; then
        xdotool key Escape
    fi
    wait_until 20 bash -c "[ -z \"\$(xdotool search --all --onlyvisible --pid $clock --name '^設定\$' 2>/dev/null)\" ]" ||
        fail "the settings dialog stayed open after $how"
}

make_change() {
    case "$1" in
        place) change_place ;;
        move) change_move ;;
        drag) change_by_drag ;;
        ok) change_in_dialog OK ;;
        apply) change_in_dialog Apply ;;
    esac
}

# A change the present state allows: a drag needs 移動許可, the dialog is
# not offered while the clock is always on top.
random_change() {
    local kinds=(place move)
    [ "${want[MOVE]}" = 1 ] && kinds+=(drag drag)
    [ "${want[PLACE]}" != 1 ] && kinds+=(ok apply)
    echo "${kinds[RANDOM % ${#kinds[@]}]}"
}

kill_it() {
    local delay_ms=$((RANDOM % 300))
    sleep "0.$(printf '%03d' "$delay_ms")"  # the random moment of the kill
    if [ "$1" = clock ]; then
        kill -KILL "$clock"
        wait "$clock" 2>/dev/null
    else
        kill -KILL "$XSESSION_XVFB_PID"
        wait "$XSESSION_XVFB_PID" 2>/dev/null
        XSESSION_XVFB_PID=""
        # Its connection gone, the clock ends by itself.
        if ! wait_until 30 bash -c "! kill -0 $clock 2>/dev/null || grep -q '^State:.*Z' /proc/$clock/status 2>/dev/null"; then
            fail "the clock kept running after its X server went away"
            kill -KILL "$clock"
        fi
        wait "$clock" 2>/dev/null
        xsession_stop
    fi
    clock=""
}

printf '[VELMORIN]\nFILENAME=%s\nFORM_LEFT=100\nFORM_TOP=80\nPLACE=0\nMOVE=1\n' "$(realpath "$dial")" >"$ini"
planned=()
for kind in place move drag ok apply; do planned+=("$kind:clock" "$kind:xserver"); done

for ((round = 1; round <= rounds; round++)); do
    [ -n "${XSESSION_XVFB_PID:-}" ] || start_session
    start_clock
    racing=""
    if [ "$round" -le "${#planned[@]}" ]; then
        kinds=("${planned[round - 1]%%:*}") kill_kind=${planned[round - 1]#*:}
        # The dialog and the drag need the state they are offered in.
        case "${kinds[0]}" in
            ok | apply) [ "${want[PLACE]}" = 1 ] && kinds=(place "${kinds[0]}") ;;
            drag) [ "${want[MOVE]}" = 0 ] && kinds=(move drag) ;;
        esac
        race=false
    else
        kill_kind=$([ $((RANDOM % 2)) = 0 ] && echo clock || echo xserver)
        kinds=()
        race=false
    fi
    count=${#kinds[@]}
    [ "$count" -eq 0 ] && count=$((1 + RANDOM % 3))
    for ((i = 0; i < count; i++)); do
        kind=${kinds[i]:-$(random_change)}
        # Only the last change of a random round may race the kill.
        race=false
        if [ "$round" -gt "${#planned[@]}" ] && [ "$i" -eq $((count - 1)) ] && [ $((RANDOM % 3)) = 0 ]; then
            [ "$kind" = ok ] || [ "$kind" = apply ] || race=true
        fi
        make_change "$kind" || break
    done
    kill_it "$kill_kind"
    check_whole
    check_kept
    # What the file holds now is where the next round starts.
    for key in "${!want[@]}"; do want[$key]=$(ini_value "$key"); done
    [ "$failures" -gt 0 ] && break
done

if [ "$failures" -gt 0 ]; then
    echo "settings_survive: FAILED (seed $seed)" >&2
    exit 1
fi
echo "settings_survive: $rounds rounds, every change kept, the file always whole"
