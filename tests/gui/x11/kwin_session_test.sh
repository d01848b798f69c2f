#!/usr/bin/env bash
# The clock on KDE's compositor through XWayland: kwin_wayland nested in an
# Xvfb of the test's own, with a session bus, and a desktop window of one
# colour under everything. The clock must stand at its stored place at the
# picture's size over three starts, which keep that place in the file; show
# the desktop through its cut-out, BMP and PNG dial alike, and let a click
# there through to it; stay above or below a window clicked over it; show
# its date tip on hover, open its menu at the pointer and save a drag; stay
# off the taskbar, the pager and the task switcher and show on every
# desktop; and keep the load-failure question above it. kwin's own idea of
# the windows comes from KWin scripts loaded over the bus, the pixels from
# the Xvfb, and the pointer is driven there: kwin passes it on to its
# clients. kwin, unlike sway, runs as root; its XWayland takes only clients
# of kwin's own user.
#   kwin_session_test.sh VELMORIN BMP_DIAL PNG_DIAL
set -uo pipefail
. "$(dirname "$0")/desktop_session.sh"
program="$1" bmp="$2" png="$3"
for tool in kwin_wayland Xwayland Xvfb dbus-daemon gdbus xdotool xwininfo xprop import python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
python3 -c 'import tkinter' 2>/dev/null || { echo "python3's tkinter is not installed: skipped"; exit 77; }

desktop_session_server kwin 1280x1024x24 clock_pid other_pid desktop_pid
xsession_start_bus || exit 1
mkdir -m 700 "$work/runtime"
kwin_pid=""
stop_kwin() {
  local client
  for client in clock_pid other_pid desktop_pid; do desktop_session_kill "$client"; done
  # kwin ends its XWayland and removes the display's lock and socket itself.
  [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null && wait "$kwin_pid" 2>/dev/null
}
desktop_session_at_end stop_kwin
status=0
fail() { echo "FAIL (kwin): $*"; status=1; }
host=$DISPLAY
# The installed kwin_wayland carries a file capability that a process
# without it may not exec here; a copy has none.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
# The first client kwin starts says where XWayland listens.
cat >"$work/ready.sh" <<EOF
#!/bin/sh
echo "\$DISPLAY" >"$work/display.part" && mv "$work/display.part" "$work/display"
EOF
chmod +x "$work/ready.sh"
# Nothing of a user's settings but two desktops, and the Xvfb as its output
# even when the tests run in a Wayland session; the scripts' print() goes to
# kwin's log.
mkdir -m 700 "$work/config"
printf '[Desktops]\nNumber=2\nRows=1\n' >"$work/config/kwinrc"
env -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_LOGGING_RULES='js=true;kwin_scripting=true' \
  "$work/kwin_wayland" --x11-display "$host" --width 1280 --height 1024 --socket velmorin-kwin \
  --xwayland --no-lockscreen --no-global-shortcuts "$work/ready.sh" >"$work/kwin.log" 2>&1 &
kwin_pid=$!
if ! wait_until 90 test -s "$work/display"; then echo "kwin did not start XWayland:"; cat "$work/kwin.log"; exit 1; fi
display=$(cat "$work/display")
on_x() { env -u XAUTHORITY DISPLAY="$display" "$@"; }

# A window of one colour: the desktop (under every window, as Plasma's is),
# or another, ordinary one. Clicks on it are logged.
background="51 102 153" other_colour="204 51 51"
show_window() {  # TYPE COLOUR GEOMETRY LOG
  on_x python3 -c '
import sys, tkinter
root = tkinter.Tk(className="VelmorinTest")
root.attributes("-type", sys.argv[1])
root.configure(bg=sys.argv[2])
root.geometry(sys.argv[3])
root.bind("<ButtonPress>", lambda e: print("press", e.x_root, e.y_root, flush=True))
root.mainloop()' "$@" >"$4" 2>&1 &
}
show_window desktop '#336699' 1280x1024+0+0 "$work/desktop.log"
desktop_pid=$!

# run_in_kwin JAVASCRIPT: runs it as a KWin script, which calls say(...)
# for each line it has to tell; those lines on stdout.
run_in_kwin() {
  local name line
  # Called in subshells too: a name of its own from the clock.
  name="velmorin-$(date +%s%N)"
  printf 'function say() { print("%s", Array.prototype.join.call(arguments, " ")); }\n%s\nprint("%s end");\n' \
    "$name" "$1" "$name" >"$work/$name.js"
  kwin_call loadScript "$work/$name.js" "$name" >/dev/null || return 1
  kwin_call start >/dev/null
  wait_until 20 grep -q "$name end" "$work/kwin.log" || { echo "kwin did not run its script $name" >&2; return 1; }
  kwin_call unloadScript "$name" >/dev/null
  grep -a "$name " "$work/kwin.log" | grep -v "$name end" | sed "s/.*$name //"
}
# kwin's own view of the X11 window ID: "x y width height skipTaskbar
# skipSwitcher skipPager onAllDesktops keepAbove keepBelow".
kwin_view() {
  local line
  line=$(run_in_kwin "
var windows = workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
  var w = windows[i], g = w.frameGeometry;
  if (w.windowId == $(($1)))
    say(g.x, g.y, g.width, g.height, w.skipTaskbar, w.skipSwitcher, w.skipPager, w.onAllDesktops,
        w.keepAbove, w.keepBelow);
}") && [ -n "$line" ] && echo "$line"
}
# True while kwin moves the X11 window ID for the user.
kwin_moves() {
  [ "$(run_in_kwin "
var windows = workspace.clientList();
for (var i = 0; i < windows.length; ++i)
  if (windows[i].windowId == $(($1))) say(windows[i].move);")" = true ]
}
kwin_call() {
  local method=$1; shift
  gdbus call --session --dest org.kde.KWin --object-path /Scripting --method "org.kde.kwin.Scripting.$method" "$@"
}

# "r g b" of the screen at x y, as the Xvfb shows kwin's output.
pixel_at() {
  DISPLAY="$host" import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>>"$work/import.err" |
    sed -n 's/.*srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n 1
}
pixel_is() { [ "$(pixel_at "$1" "$2")" = "$3" ]; }
pixel_is_not() { ! pixel_is "$@"; }
pointer() { DISPLAY="$host" xdotool "$@"; }

# The clock's shown windows on XWayland that kwin manages, one ID a line.
clock_windows() {
  local w
  for w in $(on_x xdotool search --onlyvisible --pid "$clock_pid" 2>/dev/null); do
    on_x xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$w"
  done
}
# The clock itself: the one that is no other window's.
clock_window() {
  local w
  for w in $(clock_windows); do
    on_x xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' || { echo "$w"; return 0; }
  done
  return 1
}
# A window of the clock's that stands for it (a question, the settings),
# other than those given.
clock_dialog() {
  local w
  for w in $(clock_windows); do
    [[ " $* " == *" $w "* ]] && continue
    on_x xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && { echo "$w"; return 0; }
  done
  return 1
}
# kwin places a window after it maps: until its view no longer changes.
settled_view() {
  local before="" now
  for _ in $(seq 1 40); do
    now=$(kwin_view "$1") || return 1
    [ "$now" = "$before" ] && break
    before=$now
    sleep 0.25
  done
  echo "$now"
}

left=100 top=80
cp "$program" "$work/velmorin"
cp "$bmp" "$work/DEFAULT.BMP"
cp "$png" "$work/soft.png"
write_ini() {  # PLACE [FILENAME]
  printf '[VELMORIN]\nFILENAME=%s\nFORM_LEFT=%d\nFORM_TOP=%d\nPLACE=%d\nMOVE=1\nTRNS=1\n' \
    "${2:-DEFAULT.BMP}" "$left" "$top" "$1" >"$work/velmorin.INI"
}
start_clock() {
  (cd "$work" && exec env -u XAUTHORITY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
     ./velmorin) >>"$work/clock.log" 2>&1 &
  clock_pid=$!
  wait_until 60 clock_window >/dev/null || { echo "FAIL: the clock did not come up on kwin:"; cat "$work/clock.log"; exit 1; }
  window=$(clock_window)
  view=$(settled_view "$window") || { echo "FAIL: kwin does not know the clock's window"; exit 1; }
}
end_clock() {
  local code=0
  stop_clock "$clock_pid" || code=$?
  clock_pid=""
  [ "$code" -eq 0 ] || fail "the clock ended with status $code"
}
# A tooltip window on XWayland (Qt's tip is one kwin does not manage).
tip_shown() {
  local w
  for w in $(on_x xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    on_x xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP &&
      on_x xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && return 0
  done
  return 1
}
file_holds() { grep -qx "FORM_LEFT=$1" "$work/velmorin.INI" && grep -qx "FORM_TOP=$2" "$work/velmorin.INI"; }

# The window a click raises over the clock's lower right quarter.
show_window normal '#cc3333' 200x200+$((left + 100))+$((top + 100)) "$work/other.log"
other_pid=$!
# A test window's ID by its width, once kwin has mapped it.
test_window() {
  local w
  for w in $(on_x xdotool search --onlyvisible --class VelmorinTest 2>/dev/null); do
    on_x xwininfo -id "$w" 2>/dev/null | grep -q "Width: $1\$" && { echo "$w"; return 0; }
  done
  return 1
}
wait_until 30 test_window 1280 >/dev/null && wait_until 30 test_window 200 >/dev/null ||
  { echo "the test's windows did not come up"; cat "$work/desktop.log" "$work/other.log"; exit 1; }
other=$(test_window 200)
in_overlap="$((left + 150)) $((top + 150))" on_other="$((left + 250)) $((top + 250))"
is_active() { [ "$(($(on_x xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')))" = "$1" ]; }
# True when kwin stacks the X11 window FIRST over SECOND.
clock_above() {
  on_x xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | while read -r w; do echo $((w)); done |
    awk -v a="$1" -v b="$2" '$1 == a { ia = NR } $1 == b { ib = NR } END { exit !(ia && ib && ia > ib) }'
}

# Three starts: on top, at the bottom, among the others.
for place in 1 2 0; do
  write_ini "$place"
  start_clock
  read -r x y w h skip_taskbar skip_switcher skip_pager all_desktops above below <<<"$view"
  [ "$x,$y" = "$left,$top" ] || fail "PLACE=$place: the clock stands at $x,$y, not at its stored $left,$top"
  [ "$w,$h" = "200,200" ] || fail "PLACE=$place: the clock is ${w}x$h, not the picture's 200x200"
  [ "$skip_taskbar,$skip_pager" = "true,true" ] || fail "the taskbar or the pager lists the clock ($view)"
  [ "$skip_switcher" = true ] || fail "the task switcher (Alt+Tab) lists the clock"
  [ "$all_desktops" = true ] || fail "the clock is on one desktop only"
  [ "$above,$below" = "$([ "$place" = 1 ] && echo true || echo false),$([ "$place" = 2 ] && echo true || echo false)" ] ||
    fail "PLACE=$place: kwin keeps the clock above=$above below=$below"
  # The other window is raised by a click; the clock stays above it or under it.
  pointer mousemove $on_other click 1
  wait_until 10 grep -q "press $on_other" "$work/other.log" || fail "a click on the other window did not reach it"
  wait_until 10 is_active "$other" || fail "a click on the other window did not activate it"
  case $place in
    1) clock_above "$window" "$other" || fail "the clock on top went under the window clicked"
       wait_until 10 pixel_is_not $in_overlap "$other_colour" ||
         fail "the clock on top is drawn under the window clicked" ;;
    2) clock_above "$other" "$window" || fail "the clock at the bottom came over the window clicked"
       wait_until 10 pixel_is $in_overlap "$other_colour" || fail "the clock at the bottom is drawn over the window clicked" ;;
  esac
  if [ "$place" = 1 ]; then
    # DEFAULT.BMP's corner is its cut-out, its centre the dial; the first
    # frame may take a moment.
    wait_until 20 pixel_is $((left + 2)) $((top + 2)) "$background" ||
      fail "the BMP dial's cut-out shows $(pixel_at $((left + 2)) $((top + 2))), not the desktop ($background)"
    pixel_is $((left + 100)) $((top + 100)) "$background" && fail "the middle of the BMP dial shows the desktop"
    # A click on the cut-out is the desktop's.
    pointer mousemove $((left + 2)) $((top + 2)) click 1
    wait_until 10 grep -q "press $((left + 2)) $((top + 2))" "$work/desktop.log" ||
      fail "a click on the clock's cut-out did not reach the desktop below"
    # The date tip, once the pointer rests on the dial.
    pointer mousemove $((left + 60)) $((top + 60))
    wait_until 10 tip_shown || fail "no date tip appeared while the pointer rested on the clock"
  fi
  if [ "$place" = 0 ]; then
    # On the second desktop the clock still shows, the other window not.
    run_in_kwin 'workspace.currentDesktop = 2;' >/dev/null
    wait_until 10 pixel_is $on_other "$background" || fail "kwin did not go to its second desktop"
    pixel_is $((left + 60)) $((top + 60)) "$background" && fail "the clock is not on the second desktop"
    run_in_kwin 'workspace.currentDesktop = 1;' >/dev/null
    wait_until 10 pixel_is $on_other "$other_colour" || fail "kwin did not come back to its first desktop"
    # The menu: a window of the clock's at the pointer.
    pointer mousemove $((left + 50)) $((top + 50)) click 3
    menu_at() { on_x xwininfo -root -children | grep -q "+$((left + 50))+$((top + 50)) *+"; }
    wait_until 10 menu_at || fail "no menu at the pointer ($((left + 50)),$((top + 50))) after a right click"
    pointer key Escape
    # A drag with the left button moves the clock; the place is saved.
    pointer mousemove $((left + 50)) $((top + 50)) mousedown 1
    wait_until 10 kwin_moves "$window" || fail "kwin did not take the press on the clock as the start of a move"
    for step in $(seq 1 10); do pointer mousemove $((left + 50 + step * 30)) $((top + 50 + step * 40)); done
    pointer mouseup 1
    dragged() { read -r x y _ <<<"$(kwin_view "$window")" && [ "$x,$y" = "$((left + 300)),$((top + 400))" ]; }
    wait_until 20 dragged || fail "a drag by 300,400 left the clock at $x,$y"
  fi
  end_clock
  if [ "$place" = 0 ]; then
    file_holds $((left + 300)) $((top + 400)) || { fail "the dragged place is not in the file:"; cat "$work/velmorin.INI"; }
  else
    file_holds "$left" "$top" || { fail "PLACE=$place: the file no longer holds the place:"; cat "$work/velmorin.INI"; }
  fi
done

# The PNG dial blends its own edge into the desktop.
write_ini 0 soft.png
pointer mousemove 1000 900
start_clock
read -r x y w h _ <<<"$view"
[ "$w,$h" = "232,232" ] || fail "the PNG dial's clock is ${w}x$h, not the picture's 232x232"
wait_until 20 pixel_is $((x + 2)) $((y + 2)) "$background" ||
  fail "the PNG dial's transparent corner shows $(pixel_at $((x + 2)) $((y + 2))), not the desktop ($background)"
pixel_is $((x + 116)) $((y + 116)) "$background" && fail "the middle of the PNG dial shows the desktop"
end_clock

# A dial that fails to load: the question stands above the clock, even one
# kept on top, and so do the settings that its No opens.
write_ini 1 missing.bmp
start_clock
wait_until 30 clock_dialog >/dev/null || { fail "no question came after the dial failed to load"; cat "$work/clock.log"; }
question=$(clock_dialog)
wait_until 10 is_active "$question" || fail "the question does not have the keyboard"
wait_until 10 clock_above "$question" "$window" || fail "the question stands under the clock, where nobody sees it"
pointer key Tab space  # from Yes, the default, to No
if wait_until 30 clock_dialog "$question" >/dev/null; then
  settings=$(clock_dialog "$question")
  wait_until 10 clock_above "$settings" "$window" || fail "the settings stand under the clock, where nobody sees them"
  pointer key Escape  # cancelled: the clock goes on without its picture
else
  fail "the question's No did not open the settings"
fi
end_clock
exit "$status"
