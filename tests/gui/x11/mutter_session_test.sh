#!/usr/bin/env bash
# The clock on GNOME's compositor through XWayland: mutter nested in an Xvfb
# of the test's own, with a session bus of its own, and the clock an X11
# client of the XWayland that mutter starts. mutter is the window manager of
# that XWayland, so the window states are read there; the pixels are read
# from the Xvfb, where mutter shows its output, and the person's pointer and
# keys go to that output as they would to a monitor. Another X11 window
# (xev, which prints the presses it is given) lies under the clock.
#   mutter_session_test.sh VELMORIN BMP_DIAL PNG_DIAL CAUGHT_UP
# (CAUGHT_UP: the caught_up program of the desktop tests.)
set -uo pipefail
. "$(dirname "$0")/desktop_session.sh"
program="$1" bmp="$2" png="$3" caught_up="$4"
for tool in mutter Xwayland Xvfb dbus-daemon xdotool xprop xwininfo xev import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

# The host: an Xvfb and a session bus, both of the test's own.
desktop_session_server mutter 1280x1024x24 clock_pid below_pid
xsession_start_bus || exit 1
runtime="$work/runtime"
mkdir -m 700 "$runtime"
mutter_pid="" xwayland_pid=""
stop_mutter() {
  desktop_session_kill clock_pid
  desktop_session_kill below_pid
  if [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null; then
    wait_until 20 bash -c "! kill -0 $mutter_pid 2>/dev/null" || kill -KILL "$mutter_pid" 2>/dev/null
    wait "$mutter_pid" 2>/dev/null
  fi
  # mutter ends its XWayland as it goes; one left behind is ended here.
  [ -n "$xwayland_pid" ] && grep -qx Xwayland "/proc/$xwayland_pid/comm" 2>/dev/null && kill "$xwayland_pid"
}
desktop_session_at_end stop_mutter
status=0
fail() { echo "FAIL (mutter): $*"; status=1; }
host_display=$DISPLAY host_auth=$XAUTHORITY
on_host() { env DISPLAY="$host_display" XAUTHORITY="$host_auth" "$@"; }

# mutter with none of a user's settings (they stay in memory), its Wayland
# socket and XWayland's cookie in the private runtime folder. It runs as
# root (unlike sway), and so do the clock and the other window.
env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory \
  DISPLAY="$host_display" XAUTHORITY="$host_auth" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
  mutter --nested --wayland --sm-disable >"$work/mutter.log" 2>&1 &
mutter_pid=$!
# mutter says which X display its XWayland serves, and manages it once its
# window manager's check window is on that XWayland's root.
xwayland_display() { sed -n 's/.*Using public X11 display \(:[0-9]*\),.*/\1/p' "$work/mutter.log" | head -n 1; }
xwayland_auth() { ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1; }
on_xwayland() { env DISPLAY="$(xwayland_display)" XAUTHORITY="$(xwayland_auth)" "$@"; }
managed() {
  [ -n "$(xwayland_display)" ] && [ -n "$(xwayland_auth)" ] &&
    on_xwayland xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
if ! wait_until 60 managed; then echo "mutter did not start its XWayland:"; cat "$work/mutter.log"; exit 1; fi
xw_display=$(xwayland_display) xw_auth=$(xwayland_auth)
xw() { env DISPLAY="$xw_display" XAUTHORITY="$xw_auth" "$@"; }
xwayland_pid=$(pgrep -P "$mutter_pid" -x Xwayland | head -n 1)
# Where mutter's output stands on the Xvfb: the top-left of its window there.
read -r ox oy <<<"$(on_host xwininfo -root -children | sed -n 's/.*"mutter": ().*+\([0-9]*\)+\([0-9]*\) .*/\1 \2/p' | head -n 1)"
[ -n "${ox:-}" ] || { echo "mutter's window is not on the Xvfb:"; on_host xwininfo -root -children; exit 1; }

# "r g b" of ImageMagick's text of one pixel.
rgb_of_text() { sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n 1; }
# The colour of the output's pixel at x y, from the Xvfb.
pixel_at() {
  on_host import -window root -crop "1x1+$((ox + $1))+$((oy + $2))" -depth 8 txt:- 2>/dev/null | rgb_of_text
}
# The colour of a picture's pixel.
picture_pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | rgb_of_text; }
near() {  # "r g b" "r g b" TOLERANCE
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { split(a, x, " "); split(b, y, " ");
    for (i = 1; i <= 3; ++i) { d = x[i] - y[i]; if (d < -t || d > t) exit 1 } }'
}
# The person's pointer and keys, on mutter's output; each step once mutter
# and the clock have handled the one before.
move_to() { on_host xdotool mousemove $((ox + $1)) $((oy + $2)); }
handled() { [ -z "$clock_pid" ] || xw "$caught_up" "$clock" || fail "mutter or the clock stopped answering"; }
click_at() {  # X Y [BUTTON]
  move_to "$1" "$2"; handled; on_host xdotool click "${3:-1}"
}
drag() {  # FROM_X FROM_Y TO_X TO_Y, in steps as a hand moves
  local i
  move_to "$1" "$2"; handled
  on_host xdotool mousedown 1; handled
  for i in 1 2 3 4 5 6; do move_to $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6)); handled; done
  move_to $(($3 + 1)) "$4"; handled; move_to "$3" "$4"; handled
  on_host xdotool mouseup 1
}
keys() { on_host xdotool key --delay 40 "$@"; }

windows_of() { xw xprop -root "$1" | grep -o '0x[0-9a-f]*'; }
pid_of() { xw xprop -id "$1" _NET_WM_PID 2>/dev/null | awk '{print $3}'; }
# The clock's own window: the one of its process that is no other's transient.
clock_window() {
  local w
  for w in $(windows_of _NET_CLIENT_LIST); do
    [ "$(pid_of "$w")" = "$clock_pid" ] || continue
    xw xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && continue
    echo "$w"; return 0
  done
  return 1
}
geometry() {  # WINDOW: "x y width height"
  xw xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
states() { xw xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
is_above() {  # UPPER LOWER: UPPER stands higher in mutter's stacking order
  windows_of _NET_CLIENT_LIST_STACKING | awk -v u="$1" -v l="$2" '$1 == u {iu = NR} $1 == l {il = NR}
    END {exit !(iu && il && iu > il)}'
}
active_is() { xw xprop -root _NET_ACTIVE_WINDOW | grep -q "$1\$"; }
# The clock's viewable override-redirect windows (its menu, its tip), as
# "x y tip" or "x y menu" each.
popups_shown() {
  local w kind
  for w in $(xw xwininfo -root -children | awk '/"velmorin" "Velmorin"/ {print $1}'); do
    xw xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    xw xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
    kind=menu
    xw xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && kind=tip
    echo "$(geometry "$w" | cut -d' ' -f1,2) $kind"
  done
}
cp "$program" "$work/velmorin"
cp "$bmp" "$work/DEFAULT.BMP"
cp "$png" "$work/soft.png"
write_ini() {  # LEFT TOP PLACE FILENAME
  printf '[VELMORIN]\nFILENAME=%s\nFORM_LEFT=%d\nFORM_TOP=%d\nPLACE=%d\nMOVE=1\nTRNS=1\n' "$4" "$1" "$2" "$3" \
    >"$work/velmorin.INI"
}
saved_place() { echo "$(sed -n 's/^FORM_LEFT=//p' "$work/velmorin.INI"),$(sed -n 's/^FORM_TOP=//p' "$work/velmorin.INI")"; }
clock=""
start_clock() {
  (cd "$work" && exec env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$runtime" \
     DISPLAY="$xw_display" XAUTHORITY="$xw_auth" QT_QPA_PLATFORM=xcb ./velmorin) >>"$work/clock.log" 2>&1 &
  clock_pid=$!
  shown() { clock=$(clock_window) && xw xwininfo -id "$clock" 2>/dev/null | grep -q IsViewable; }
  if ! wait_until 60 shown; then echo "FAIL: the clock did not come up on mutter:"; cat "$work/clock.log"; exit 1; fi
}
end_clock() {
  local code=0
  stop_clock "$clock_pid" || code=$?
  clock_pid=""
  [ "$code" -eq 0 ] || fail "the clock ended with status $code"
}
stands() { [ "$(geometry "$clock")" = "$1" ]; }

# The other window, white, under where the clock stands at first; with its
# title bar it spans 20,20 to 380,417.
xw xev -geometry 360x360+20+20 -name below -event button >"$work/below.log" 2>&1 &
below_pid=$!
below_shown() { below=$(xw xwininfo -root -tree | awk '/"below"/ {print $1; exit}') && [ -n "$below" ] &&
  xw xwininfo -id "$below" | grep -q IsViewable; }
wait_until 60 below_shown || { echo "the other window (xev) did not come up"; exit 1; }
move_to 700 550

# ---- Three starts at the stored place: floating at the picture's size, off
# the taskbar and pager, on every workspace; the cut-out shows what is below.
corner_x=297 corner_y=82  # DEFAULT.BMP's top-right corner, cut out, away from mutter's drop shadow
# xev's window is white: once it is drawn, the corner is what lies below.
below_corner="255 255 255"
corner_shows_below() { near "$(pixel_at $corner_x $corner_y)" "$below_corner" 8; }
wait_until 20 corner_shows_below || { echo "the other window (xev) is not drawn"; exit 1; }
# A pixel of the dial's ring, beyond the hands' reach.
ring_x=128 ring_y=161 ring=$(picture_pixel "$work/DEFAULT.BMP" 28 81)
ring_drawn() { near "$(pixel_at $ring_x $ring_y)" "$ring" 8; }
for start in 1 2 3; do
  write_ini 100 80 0 DEFAULT.BMP
  start_clock
  wait_until 20 stands "100 80 200 200" ||
    fail "start $start: the clock stands at $(geometry "$clock") (x y width height), not at 100 80 at 200 x 200"
  if [ "$start" = 1 ]; then
    for state in SKIP_TASKBAR SKIP_PAGER STICKY; do
      states "$clock" | grep -q "_NET_WM_STATE_$state" || fail "mutter does not hold _NET_WM_STATE_$state: $(states "$clock")"
    done
    # Once the dial is drawn (mutter fades a window in), the corner is as it stays.
    wait_until 20 ring_drawn || fail "the dial's ring shows $(pixel_at $ring_x $ring_y), not its colour ($ring): the dial is not drawn"
    corner_shows_below || fail "the cut-out shows $(pixel_at $corner_x $corner_y), not the window below ($below_corner)"
    # On another workspace the window below is hidden and the clock stays.
    xw xdotool set_desktop 1
    other_workspace() { xw xprop -id "$below" WM_STATE | grep -q Iconic; }
    if wait_until 20 other_workspace; then
      xw xprop -id "$clock" WM_STATE | grep -q Normal || fail "the clock is not on the other workspace"
      wait_until 20 ring_drawn || fail "the clock is not shown on the other workspace"
    else
      fail "mutter did not go to another workspace"
    fi
    xw xdotool set_desktop 0
    first_workspace() { ! other_workspace; }
    wait_until 20 first_workspace || fail "mutter did not come back to the first workspace"
  fi
  end_clock
  [ "$(saved_place)" = "100,80" ] || fail "start $start: the file holds $(saved_place) as the clock's place, not 100,80"
done

# ---- Always on top: the other window clicked stays under it. The date tip
# on hover, the menu at the pointer, a press on the cut-out, and a drag.
write_ini 100 80 1 DEFAULT.BMP
start_clock
wait_until 20 stands "100 80 200 200" || fail "on top, the clock stands at $(geometry "$clock")"
click_at 60 380
wait_until 20 active_is "$below" || fail "a click on the other window did not make it active"
handled  # a restack that must not come would have come by now
is_above "$clock" "$below" || fail "always on top: the clock went under the other window clicked"

move_to 150 130; handled; move_to 152 131
tip_up() { popups_shown | grep -q " tip$"; }
wait_until 20 tip_up || fail "no date tip appeared while the pointer rested on the clock"

presses_at() { grep -c "root:($1,$2)" "$work/below.log"; }
click_at $corner_x $corner_y
pressed_through() { [ "$(presses_at $corner_x $corner_y)" -gt 0 ]; }
if wait_until 10 pressed_through; then
  # mutter 43 takes the whole of an XWayland window's surface for its input.
  active_is "$below" || echo "mutter: a press on the cut-out reaches the window below, but mutter makes the clock active, not it"
else
  fail "a press on the cut-out did not reach the window below"
fi

click_at 150 130 3
menu_up() { popups_shown | grep -q " menu$"; }
if wait_until 20 menu_up; then
  read -r mx my _ <<<"$(popups_shown | grep " menu$" | head -n 1)"
  [ $((mx - 150)) -ge -2 ] && [ $((mx - 150)) -le 2 ] && [ $((my - 130)) -ge -2 ] && [ $((my - 130)) -le 2 ] ||
    fail "the menu opened at $mx,$my, not at the pointer (150,130)"
  keys Escape
  menu_gone() { ! menu_up; }
  wait_until 20 menu_gone || fail "Escape did not close the menu"
else
  fail "no menu opened at a right click on the clock"
fi

drag 150 130 270 220
wait_until 20 stands "220 170 200 200" || fail "a drag by 120,90 left the clock at $(geometry "$clock")"
# The tip again, now that the press has made the clock active.
move_to 700 550
tip_gone() { ! tip_up; }
wait_until 20 tip_gone || fail "the date tip stayed up away from the clock"
if active_is "$clock"; then
  move_to 300 260; handled; move_to 302 261
  wait_until 20 tip_up || fail "no date tip appeared while the pointer rested on the active clock"
  move_to 700 550
fi
end_clock
[ "$(saved_place)" = "220,170" ] || fail "after the drag the file holds $(saved_place), not 220,170"

# ---- Always at the bottom, with the PNG dial: the other window and the clock
# clicked, the clock stays under it; the PNG's transparent corner shows what
# is below.
png_corner_x=$((220 + 229)) png_corner_y=172
below_png_corner=$(pixel_at $png_corner_x $png_corner_y)
write_ini 220 170 2 soft.png
start_clock
wait_until 20 stands "220 170 232 232" || fail "at the bottom, the PNG dial's clock stands at $(geometry "$clock")"
click_at 60 380
wait_until 20 active_is "$below" || fail "a click on the other window did not make it active"
click_at 405 270  # the dial, beside the other window
handled  # a restack that must not come would have come by now
is_above "$below" "$clock" || fail "always at the bottom: the clock came over the other window when it was clicked"
# Its face beside the other window, beyond the hands' reach; once it is
# drawn, the transparent corner is as it stays.
png_face=$(picture_pixel "$work/soft.png" 212 116)
png_face_drawn() { near "$(pixel_at $((220 + 212)) $((170 + 116)))" "$png_face" 8; }
wait_until 20 png_face_drawn || fail "the PNG dial shows $(pixel_at $((220 + 212)) $((170 + 116))), not its face ($png_face)"
near "$(pixel_at $png_corner_x $png_corner_y)" "$below_png_corner" 8 ||
  fail "the PNG dial's transparent corner shows $(pixel_at $png_corner_x $png_corner_y), not what is below ($below_png_corner)"
end_clock

# ---- A dial that fails to load, on top: the question, and the settings its
# No opens, stand above the clock. Cancelled, the clock goes on without its
# picture, still on top, off the taskbar and on every workspace: Qt's own
# show of the window comes only after the question, when the window is mapped
# already, and mutter takes no states from it.
write_ini 100 80 1 missing.bmp
start_clock
# A viewable window of the clock's process other than the clock and those given.
another_window() {
  local w
  for w in $(windows_of _NET_CLIENT_LIST); do
    [ "$w" != "$clock" ] && [ "$(pid_of "$w")" = "$clock_pid" ] && ! grep -qw "$w" <<<"$*" &&
      xw xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && { echo "$w"; return 0; }
  done
  return 1
}
if wait_until 30 another_window >/dev/null; then
  question=$(another_window)
  wait_until 10 is_above "$question" "$clock" || fail "the load-failure question stands under the clock"
  wait_until 10 active_is "$question" || fail "the load-failure question does not have the keyboard"
  keys Tab space  # from Yes, the default, to No
  if wait_until 30 another_window "$question" >/dev/null; then
    settings=$(another_window "$question")
    wait_until 10 is_above "$settings" "$clock" || fail "the settings that No opens stand under the clock"
    keys Escape
    settings_gone() { ! another_window >/dev/null; }
    wait_until 30 settings_gone || fail "Escape did not close the settings"
    holds_its_states() { states "$clock" | grep -q _NET_WM_STATE_ABOVE && states "$clock" | grep -q _NET_WM_STATE_STICKY; }
    wait_until 20 holds_its_states || fail "after the start-up question the clock is not on top and on every workspace: $(states "$clock")"
    click_at 60 380
    wait_until 20 active_is "$below" || fail "a click on the other window did not make it active"
    handled  # a restack that must not come would have come by now
    is_above "$clock" "$below" || fail "after the start-up question the clock went under the other window clicked"
  else
    fail "No did not open the settings"
  fi
else
  fail "no question came after the dial failed to load"
fi
end_clock

[ "$status" -eq 0 ] || { echo "the clock said:"; cat "$work/clock.log"; }
exit "$status"
