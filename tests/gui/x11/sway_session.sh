# Sourced by the sway tests: a headless sway (pixman, no input devices)
# with XWayland, run with the clock as an unprivileged user, since sway
# refuses root, in a private folder that holds its sockets, the clock, its
# dial and its velmorin.INI. Everything it starts is stopped by PID at exit
# (the work folder and its end are desktop_session.sh's).
#   sway_start PROGRAM DIAL INI_TEXT [CONFIG_LINE]...
. "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
for tool in sway swaymsg swaybg grim Xwayland setpriv python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
user=nobody group=nogroup
desktop_session_work sway clock_pid
sway_pid="" helper_pids=()
# The clients first, then sway, which ends its XWayland.
stop_sway() {
  local pid
  desktop_session_kill clock_pid
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
}
desktop_session_at_end stop_sway
user_env=(setpriv --reuid="$user" --regid="$group" --clear-groups env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work")
as_user() { "${user_env[@]}" "$@"; }

# sway's own settings and nothing of a user's: XWayland at once, one output
# on a background of one colour, and the X display written where the test
# reads it; then the test's own lines.
background="51 102 153"
sway_start() {
  local program=$1 dial=$2 ini=$3; shift 3
  {
    echo 'xwayland force'
    echo 'output HEADLESS-1 resolution 1280x1024 position 0 0 bg #336699 solid_color'
    echo "exec sh -c 'echo \$DISPLAY >$work/display.part && mv $work/display.part $work/display'"
    printf '%s\n' "$@"
  } >"$work/config"
  cp "$program" "$work/velmorin"
  cp "$dial" "$work/DEFAULT.BMP"
  printf '%s' "$ini" >"$work/velmorin.INI"
  chown -R "$user:$group" "$work"
  # exec: the PID is sway's own, not a subshell's that would leave it running.
  (exec "${user_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/config") \
    >"$work/sway.log" 2>&1 &
  sway_pid=$!
  wait_until 60 test -s "$work/display"
  display=$(cat "$work/display" 2>/dev/null)
  [[ "$display" =~ ^:[0-9]+$ ]] || { echo "sway did not start XWayland (display \"$display\"):"; cat "$work/sway.log"; exit 1; }
  socket=$(ls "$work"/sway-ipc.*.sock)
  wayland=$(cd "$work" && ls | grep -m1 -x 'wayland-[0-9]*')
}
ask_sway() { as_user SWAYSOCK="$socket" swaymsg "$@"; }
# An X client of the session, as the user.
as_x_client() { as_user DISPLAY="$display" "$@"; }
# "r g b" of the output's pixel at x y, from a screenshot.
pixel_at() {
  as_user WAYLAND_DISPLAY="$wayland" grim -t ppm - | python3 -c '
import sys
data = sys.stdin.buffer.read()
magic, size, depth, pixels = data.split(b"\n", 3)
width = int(size.split()[0]); x, y = int(sys.argv[1]), int(sys.argv[2])
print(*pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])' "$1" "$2"
}

# The XWayland windows in sway's tree, bottom to top on their workspace, one
# a line: "name|pid|workspace|type|x|y|width|height|sticky|visible".
x11_nodes() {
  ask_sway -t get_tree | python3 -c '
import json, sys
def walk(n, workspace):
    if n.get("type") == "workspace":
        workspace = n["name"]
    if n.get("shell") == "xwayland":
        r = n["rect"]
        print("|".join(str(v) for v in (n.get("name"), n.get("pid"), workspace, n["type"], r["x"], r["y"],
                                        r["width"], r["height"], n.get("sticky"), n.get("visible"))))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c, workspace)
walk(json.load(sys.stdin), None)'
}
# The clock's node: "type x y width height sticky workspace".
clock_node() {
  local line
  line=$(x11_nodes | grep -m1 '^Velmorin|') || return 1
  IFS='|' read -r _ _ ws type x y w h sticky _ <<<"$line"
  echo "$type $x $y $w $h $sticky $ws"
}

status=0
start_clock() {
  (cd "$work" && exec "${user_env[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@" ./velmorin) >>"$work/clock.log" 2>&1 &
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
