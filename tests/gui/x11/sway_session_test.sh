#!/usr/bin/env bash
# The clock on sway through XWayland: a headless sway (pixman, no input
# devices) run with the clock as an unprivileged user, since sway refuses
# root. The clock must float at the picture's size without a rule of the
# user's, and keep its stored place in the file over three starts although
# sway centres it; with the README's rule it stands at that place, and its
# cut-out shows the background (sway draws the whole window, whatever its X
# Shape: the clock blends a 32-bit one). What sway cannot do for an X11
# client is said in one line each.
#   sway_session_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/../clock_process.sh"
program="$1" dial="$2"
for tool in sway swaymsg swaybg grim Xwayland setpriv python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
user=nobody group=nogroup

work=$(mktemp -d /tmp/velmorin-sway.XXXXXX)
chmod 700 "$work"
sway_pid="" clock_pid=""
finish() {
  [ -n "$clock_pid" ] && kill -KILL "$clock_pid" 2>/dev/null && wait "$clock_pid" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" "$@"; }

# sway's own settings and nothing of a user's: XWayland at once, one output
# on a background of one colour, and the X display written where the test
# reads it.
background="51 102 153"
cat >"$work/config" <<EOF
xwayland force
output HEADLESS-1 resolution 1280x1024 position 0 0 bg #336699 solid_color
exec sh -c 'echo \$DISPLAY >$work/display.part && mv $work/display.part $work/display'
EOF
cp "$program" "$work/velmorin"
cp "$dial" "$work/DEFAULT.BMP"
printf '[VELMORIN]\nFORM_LEFT=100\nFORM_TOP=80\nPLACE=0\nMOVE=1\nTRNS=1\n' >"$work/velmorin.INI"
chown -R "$user:$group" "$work"

as_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/config" \
  >"$work/sway.log" 2>&1 &
sway_pid=$!
if ! wait_until 60 test -s "$work/display"; then echo "sway did not start XWayland:"; cat "$work/sway.log"; exit 1; fi
display=$(cat "$work/display")
socket=$(ls "$work"/sway-ipc.*.sock)
wayland=$(cd "$work" && ls | grep -m1 -x 'wayland-[0-9]*')
ask_sway() { as_user SWAYSOCK="$socket" swaymsg "$@"; }
# "r g b" of the output's pixel at x y, from a screenshot.
pixel_at() {
  as_user WAYLAND_DISPLAY="$wayland" grim -t ppm - | python3 -c '
import sys
data = sys.stdin.buffer.read()
magic, size, depth, pixels = data.split(b"\n", 3)
width = int(size.split()[0]); x, y = int(sys.argv[1]), int(sys.argv[2])
print(*pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])' "$1" "$2"
}

# The clock's node in sway's tree: "type x y width height sticky".
clock_node() {
  ask_sway -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("shell") == "xwayland" and n.get("name") == "Velmorin":
        r = n["rect"]
        print(n["type"], r["x"], r["y"], r["width"], r["height"], n.get("sticky"))
        return True
    return any(walk(c) for c in n.get("nodes", []) + n.get("floating_nodes", []))
sys.exit(0 if walk(json.load(sys.stdin)) else 1)'
}

status=0
start_clock() {
  (cd "$work" && exec setpriv --reuid="$user" --regid="$group" --clear-groups env -i PATH="$PATH" HOME="$work" \
     XDG_RUNTIME_DIR="$work" DISPLAY="$display" QT_QPA_PLATFORM=xcb ./velmorin) >>"$work/clock.log" 2>&1 &
  clock_pid=$!
  if ! wait_until 60 clock_node >/dev/null; then
    echo "FAIL: the clock did not come up on sway:"; cat "$work/clock.log"; exit 1
  fi
  # sway places an X11 window after it maps: until the tree no longer changes.
  local before="" now
  for _ in $(seq 1 20); do
    now=$(clock_node); [ "$now" = "$before" ] && break; before=$now; sleep 0.25
  done
}
end_clock() {
  local code=0
  stop_clock "$clock_pid" || code=$?
  clock_pid=""
  [ "$code" -eq 0 ] || { echo "FAIL: the clock ended with status $code"; status=1; }
}

for start in 1 2 3; do
  start_clock
  read -r type x y w h sticky <<<"$(clock_node)"
  [ "$type" = floating_con ] || { echo "FAIL: start $start: sway tiles the clock ($type at $x,$y ${w}x$h)"; status=1; }
  [ "$w" = 200 ] && [ "$h" = 200 ] || { echo "FAIL: start $start: the clock is ${w}x$h, not the picture's 200x200"; status=1; }
  end_clock
  grep -qx 'FORM_LEFT=100' "$work/velmorin.INI" && grep -qx 'FORM_TOP=80' "$work/velmorin.INI" ||
    { echo "FAIL: start $start: sway's place ($x,$y) was written as the user's:"; cat "$work/velmorin.INI"; status=1; }
done
[ "$sticky" = True ] || echo "sway: the clock is on one workspace only (sway takes no sticky state from X11 clients)"
echo "sway: always on top and always at the bottom have no effect (sway has no such layers for X11 clients)"

# The README's rule puts the clock where the file has it.
ask_sway 'for_window [class="Velmorin"] move position 100 80' >/dev/null
start_clock
read -r type x y w h sticky <<<"$(clock_node)"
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
