#!/usr/bin/env bash
# The clock on sway through XWayland: a headless sway (pixman, no input
# devices) run with the clock as an unprivileged user, since sway refuses
# root. The clock must float at the picture's size without a rule of the
# user's, and keep its stored place in the file over three starts although
# sway centres it; with the README's rule it stands at that place, and its
# cut-out shows the background (sway draws the whole window, whatever its X
# Shape: the clock blends a 32-bit one). What sway cannot do for an X11
# client is said in one line each, among them what a taskbar lists (the
# toplevels sway announces, read by a client of the tests' own).
#   sway_session_test.sh VELMORIN DIAL [TOPLEVEL_LIST]
set -uo pipefail
. "$(dirname "$0")/sway_session.sh"
program="$1" dial="$2" toplevel_list="${3:-}"
sway_start "$program" "$dial" $'[VELMORIN]\nFORM_LEFT=100\nFORM_TOP=80\nPLACE=0\nMOVE=1\nTRNS=1\n'
if [ -n "$toplevel_list" ] && [ -x "$toplevel_list" ]; then
  cp "$toplevel_list" "$work/toplevel_list"
  chown "$user:$group" "$work/toplevel_list"
fi

for start in 1 2 3; do
  start_clock
  read -r type x y w h sticky _ <<<"$(clock_node)"
  if [ "$start" = 1 ]; then
    if [ ! -x "$work/toplevel_list" ]; then
      echo "sway: what a taskbar lists is untested (the toplevel list client was not built)"
    elif ! listed=$("${user_env[@]}" WAYLAND_DISPLAY="$wayland" "$work/toplevel_list"); then
      echo "FAIL: the toplevels could not be listed"; status=1
    elif grep -qx 'Velmorin|Velmorin' <<<"$listed"; then
      echo "sway: taskbars list the clock (sway announces every X11 window as a toplevel, whatever its skip-taskbar state)"
    fi
  fi
  [ "$type" = floating_con ] || { echo "FAIL: start $start: sway tiles the clock ($type at $x,$y ${w}x$h)"; status=1; }
  [ "$w" = 200 ] && [ "$h" = 200 ] || { echo "FAIL: start $start: the clock is ${w}x$h, not the picture's 200x200"; status=1; }
  end_clock
  grep -qx 'FORM_LEFT=100' "$work/velmorin.INI" && grep -qx 'FORM_TOP=80' "$work/velmorin.INI" ||
    { echo "FAIL: start $start: sway's place ($x,$y) was written as the user's:"; cat "$work/velmorin.INI"; status=1; }
done
[ "$sticky" = True ] || echo "sway: the clock is on one workspace only (sway takes no sticky state from X11 clients)"
echo "sway: always on top and always at the bottom have no effect (sway has no such layers for X11 clients)"

# The README's rule puts the clock where the file has it.
ask_sway 'for_window [class="Velmorin" window_type="normal"] move position 100 80' >/dev/null
start_clock
read -r type x y w h sticky _ <<<"$(clock_node)"
[ "$x,$y" = "100,80" ] || { echo "FAIL: with the README's rule the clock stands at $x,$y, not 100,80"; status=1; }
# DEFAULT.BMP's corner is its cut-out, its centre the dial; the first frame
# may take a moment.
corner_shows_background() { [ "$(pixel_at $((x + 2)) $((y + 2)))" = "$background" ]; }
wait_until 20 corner_shows_background ||
  { echo "FAIL: the clock's cut-out shows $(pixel_at $((x + 2)) $((y + 2))), not the background ($background)"; status=1; }
[ "$(pixel_at $((x + 100)) $((y + 100)))" != "$background" ] ||
  { echo "FAIL: the middle of the dial shows the background: the dial is not drawn"; status=1; }
end_clock
grep -qx 'FORM_LEFT=100' "$work/velmorin.INI" && grep -qx 'FORM_TOP=80' "$work/velmorin.INI" ||
  { echo "FAIL: with the rule the file no longer holds the place:"; cat "$work/velmorin.INI"; status=1; }
exit "$status"
