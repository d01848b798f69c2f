#!/usr/bin/env bash
# What a person does with the pointer over the clock on sway through
# XWayland, with the tests' own virtual pointer (a headless sway has no
# pointer device): the date tip on hover, the menu at the pointer, clicks
# with no time between press and release that leave the clock where it
# stands, a drag that moves it and is saved, clicks on its cut-out that
# reach the window below, and the README's rule with sticky added keeping it
# on every workspace. Then a start with a missing dial: its question, and
# the settings its No opens, stand above the clock. What sway cannot do for
# an X11 client is said in one line each.
#   sway_pointer_test.sh VELMORIN DIAL [VIRTUAL_POINTER]
set -uo pipefail
program="$1" dial="$2" pointer_client="${3:-}"
[ -n "$pointer_client" ] && [ -x "$pointer_client" ] ||
  { echo "the virtual pointer was not built (no libwayland-client or wayland-scanner): skipped"; exit 77; }
for tool in xev xwininfo xdotool stdbuf; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$(dirname "$0")/sway_session.sh"

left=100 top=80  # where the rule puts the clock; DEFAULT.BMP is 200 x 200
# An X11 window under the clock's top-left corner, for the clicks on the
# cut-out: its inside starts at 40,45, below sway's title bar.
below_x=60 below_y=60
sway_start "$program" "$dial" $'[VELMORIN]\nFORM_LEFT=100\nFORM_TOP=80\nPLACE=0\nMOVE=1\nTRNS=1\n' \
  "for_window [class=\"Velmorin\" window_type=\"normal\"] move position $left $top, sticky enable" \
  'for_window [title="^Event Tester$"] floating enable, move position 40 20'
cp "$pointer_client" "$work/virtual_pointer"
chown "$user:$group" "$work/virtual_pointer"
fail() { echo "FAIL: $*"; status=1; }

(exec "${user_env[@]}" DISPLAY="$display" stdbuf -oL xev -geometry 150x150+40+20 -event button) >"$work/below.log" 2>&1 &
helper_pids+=($!)
window_up() { x11_nodes | grep -q "^$1|"; }
wait_until 60 window_up "Event Tester" ||
  { echo "the window below did not come up:"; cat "$work/below.log"; exit 1; }
presses_below() { grep -c '^ButtonPress' "$work/below.log"; }

coproc POINTER { exec "${user_env[@]}" WAYLAND_DISPLAY="$wayland" "$work/virtual_pointer" 2>&1; }
helper_pids+=("$POINTER_PID")
# One pointer command, once sway has taken it.
pointer() {
  local answer=""
  echo "$*" >&"${POINTER[1]}"
  read -r -t 30 answer <&"${POINTER[0]}"
  [ "$answer" = ok ] || { echo "FAIL: the virtual pointer did not do \"$*\": $answer"; exit 1; }
}
# The pointer to X Y, in two motions: XWayland passes a button on only after
# a motion over the window since the pointer came in from the background, as
# a person's pointer always makes.
point_at() {
  pointer move-to $(($1 - 1)) "$2"
  pointer move-to "$1" "$2"
}
read -r -t 60 ready <&"${POINTER[0]}"
[ "${ready:-}" = ready ] || { echo "FAIL: sway's seat never got the virtual pointer: ${ready:-}"; exit 1; }

# The clock's pop-ups on the X display (its menu, its tip): "x y width
# height" of each viewable override-redirect window of its class.
popups() {
  local id
  # A window may go between the listing and its own query.
  for id in $(as_x_client xwininfo -root -children | awk '/\("velmorin" "Velmorin"\)/ {print $1}'); do
    as_x_client xwininfo -id "$id" 2>/dev/null | awk '
      /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
      /Map State: IsViewable/ {v = 1} /Override Redirect State: yes/ {o = 1}
      END {if (v && o) print x, y, w, h}'
  done
}
popup_at() { popups | grep -q "^$1 $2 "; }
no_popup() { [ -z "$(popups)" ]; }
clock_at() { read -r _ x y _ <<<"$(clock_node)" && [ "$x,$y" = "$1,$2" ]; }
# True once the clock stands elsewhere than X Y, the pointer moving a little
# meanwhile: sway's move of a window follows the pointer's motion only.
clock_left() {
  pointer move-to $(($3 + RANDOM % 3)) $(($4 + RANDOM % 3))
  ! clock_at "$1" "$2"
}

start_clock
clock_at "$left" "$top" || fail "with the rule the clock stands at $(clock_node), not $left,$top"

# The rule with sticky: on every workspace.
read -r _ _ _ _ _ sticky _ <<<"$(clock_node)"
[ "$sticky" = True ] || fail "the rule's sticky enable left the clock on one workspace"
ask_sway workspace 2 >/dev/null
on_workspace() { [ "$(clock_node | cut -d' ' -f7)" = "$1" ]; }
wait_until 20 on_workspace 2 ||
  fail "on workspace 2 the clock is not there: $(clock_node)"
ask_sway workspace 1 >/dev/null

# The date tip while the pointer rests on the dial. Qt counts the rest from
# the last motion it saw over the clock, and one that came while sway
# brought the clock back from workspace 2 may have gone by: the pointer
# comes to rest anew every few seconds until the tip shows.
point_at 700 600
rest_x=250 rested=$SECONDS
point_at "$rest_x" 231
some_popup() { [ -n "$(popups)" ]; }
tip_shown() {
  some_popup && return 0
  if (( SECONDS >= rested + 4 )); then
    rest_x=$((rest_x + 1)) rested=$SECONDS
    point_at "$rest_x" 231
  fi
  return 1
}
wait_until 30 tip_shown || fail "no date tip appeared while the pointer rested on the clock"

# The menu at the pointer; a left click beside it closes it.
pointer click right
wait_until 20 popup_at "$rest_x" 231 ||
  fail "the menu did not open at the pointer ($rest_x,231): $(popups | tr '\n' ';')"
point_at 120 270
pointer click left
wait_until 20 no_popup || fail "a click beside the menu left it open"

# Clicks with no time between press and release: the clock stays.
for try in 1 2 3 4 5; do
  point_at 200 250
  pointer click left
  point_at 600 500
  if wait_until 2 clock_left "$left" "$top" 600 500; then
    fail "after click $try the clock followed the pointer to $(clock_node)"
    break
  fi
done

# A click on the cut-out, over the window below, then one beside the clock
# on that window: XWayland delivers them in order, so once the second has
# come the first has come or gone elsewhere.
point_at $((left + 2)) $((top + 2))
pointer click left
before=$(presses_below)
point_at "$below_x" "$below_y"
pointer click left
more_presses_below() { [ "$(presses_below)" -gt "$1" ]; }
wait_until 20 more_presses_below "$before" || fail "the window below got no click at all"
# XWayland finds the window under the pointer by the X outline.
[ "$(presses_below)" -ge 2 ] || fail "a click on the cut-out went to the clock, not to the window below"

# A drag: sway carries out the clock's request to move and the place goes
# to the file. The clock comes over the window below again first.
point_at 250 250
pointer click left
pointer press left
# sway takes the request once the clock has had the press: the pointer's
# moves until then go by, so it stirs where it was pressed until the clock
# follows.
wait_until 30 clock_left "$left" "$top" 250 250 || fail "a press on the clock and moves did not start a drag"
for step in 1 2 3 4 5 6; do pointer move-to $((250 + 20 * step)) $((250 + 15 * step)); done
read -r _ dragged_x dragged_y _ <<<"$(clock_node)"
(( dragged_x >= left + 116 && dragged_x <= left + 120 && dragged_y >= top + 86 && dragged_y <= top + 90 )) ||
  fail "a drag by 120,90 took the clock to $dragged_x,$dragged_y"
pointer release
point_at 700 700
wait_until 2 clock_left "$dragged_x" "$dragged_y" 700 700 &&
  fail "after the drag the clock went on following the pointer to $(clock_node)"
end_clock
grep -qx "FORM_LEFT=$dragged_x" "$work/velmorin.INI" && grep -qx "FORM_TOP=$dragged_y" "$work/velmorin.INI" ||
  { fail "the drag to $dragged_x,$dragged_y was not saved:"; cat "$work/velmorin.INI"; }

# The next start, with the dial gone: the rule's fixed numbers win over the
# file, which keeps the drag; the question about the dial stands above the
# clock.
sed -i 's/^FILENAME=.*/FILENAME=missing.bmp/' "$work/velmorin.INI"
start_clock
clock_at "$left" "$top" && echo "sway: on the next start the rule's fixed numbers ($left,$top) win over the dragged place in the file"
# The window titled $1 is on top of the others on its workspace, once the
# tree holds still (sway stacks what maps or takes the focus on top).
on_top() {
  local before="" now=""
  for _ in $(seq 1 20); do now=$(x11_nodes); [ "$now" = "$before" ] && break; before=$now; sleep 0.25; done
  [ "$(tail -n1 <<<"$now" | cut -d'|' -f1)" = "$1" ]
}
wait_until 30 window_up 画像の読込 || fail "no question came after the dial failed to load"
on_top 画像の読込 || { fail "the question stands under the clock, where the person cannot see it:"; x11_nodes; }
# Its No (keys through XWayland's XTEST: the seat has no keyboard) opens the
# settings, above the clock too.
as_x_client xdotool key Tab space
wait_until 30 window_up 設定 || fail "the question's No did not open the settings"
on_top 設定 || { fail "the settings stand under the clock:"; x11_nodes; }
end_clock
grep -qx "FORM_LEFT=$dragged_x" "$work/velmorin.INI" && grep -qx "FORM_TOP=$dragged_y" "$work/velmorin.INI" ||
  { fail "the rule's place was written over the dragged one:"; cat "$work/velmorin.INI"; }
exit "$status"
