#!/usr/bin/env bash
# A PNG dial with a soft edge and shadow on a real X server, without and with
# a compositor (xcompmgr, started and stopped by its PID): the window's depth,
# the outline, a shadow pixel blended with what is below, the pointer passing
# through the transparent corner, and a compositor that starts while the
# clock runs.
#   alpha_dial_test.sh VELMORIN PNG_DIAL BMP_DIAL
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/desktop_session.sh"
program="$1" png="$2" bmp="$3"
command -v xcompmgr >/dev/null || { echo "xcompmgr is not installed"; exit 77; }

desktop_session alpha 800x600x24 clock_pid below_pid cm_pid
failures=0
fail() { echo "FAIL ($VELMORIN_WM): $*"; failures=$((failures + 1)); }
# No look at the screen holds the test for good: one that a stuck client or
# server does not answer fails, and the wait around it tries again or says so.
import() { timeout 20 env import "$@"; }
xdotool() { timeout 20 env xdotool "$@"; }
xwininfo() { timeout 20 env xwininfo "$@"; }
export -f import xdotool xwininfo

background='#3a6e8f'
xsetroot -solid "$background"
cp "$program" "$work/velmorin"
cp "$png" "$work/soft.png"
cp "$bmp" "$work/DEFAULT.BMP"
left=100 top=80

# The clock's shown window, by its size; its id on stdout.
clock_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$clock_pid" --name '^Velmorin$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Width: $1" && { echo "$w"; return 0; }
  done
  return 1
}
depth_is() { local w; w=$(clock_window "$1") && xwininfo -id "$w" 2>/dev/null | grep -q "Depth: $2\$"; }

start_clock() {  # DIAL WIDTH
  printf '[VELMORIN]\nFILENAME=%s\nTRNS=1\nFORM_LEFT=%d\nFORM_TOP=%d\n' "$1" "$left" "$top" >"$work/velmorin.INI"
  (cd "$work" && exec ./velmorin) >>"$work/clock.log" 2>&1 &
  clock_pid=$!
  wait_until 60 clock_window "$2" >/dev/null || { echo "the clock never showed its $1 dial:"; cat "$work/clock.log"; exit 1; }
}
stop_clock_now() { stop_clock "$clock_pid" >/dev/null; clock_pid=""; }

start_compositor() {
  xcompmgr >/dev/null 2>&1 &
  cm_pid=$!
}
stop_compositor() { kill "$cm_pid"; wait "$cm_pid" 2>/dev/null; cm_pid=""; }

# The colour of a screen pixel as "r g b", 0-255.
screen_pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>>"$work/import.err" |
    sed -n 's/.*srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n 1
}
# The dial's pixel as "r g b a", 0-255, not premultiplied.
dial_pixel() {
  convert "$work/soft.png" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*srgba(\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9.]*\)).*/\1 \2 \3 \4/p' | head -n 1
}
near() {  # "r g b" "r g b" TOLERANCE
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { split(a, x, " "); split(b, y, " ");
    for (i = 1; i <= 3; ++i) { d = x[i] - y[i]; if (d < -t || d > t) exit 1 } }'
}
hex_rgb() { printf '%d %d %d' "0x${1:1:2}" "0x${1:3:2}" "0x${1:5:2}"; }

# A shadow pixel outside the round face, where no hand reaches, and the
# transparent corner.
sx=188 sy=191
read -r dr dg db da <<<"$(dial_pixel $sx $sy)"
awk -v a="$da" 'BEGIN { exit !(a > 0.1 && a < 0.9) }' || { echo "the sample dial has no soft shadow at $sx,$sy ($da)"; exit 1; }

# metacity owns the compositor's selection even with its compositor off:
# xcompmgr then refuses to start, and the clock sees a compositor throughout.
xcompmgr 2>"$work/probe.err" &
probe=$!
if wait_until 10 grep -q 'Another composite manager' "$work/probe.err"; then
  wait "$probe" 2>/dev/null
  start_clock soft.png 232
  depth_is 232 32 || fail "where the window manager owns the compositor's selection the PNG dial's window should have depth 32"
  # The desktop as this window manager shows it, beside the clock.
  corner_cut() { near "$(screen_pixel $((left + 2)) $((top + 2)))" "$(screen_pixel $((left - 10)) $((top + 2)))" 0; }
  wait_until 30 corner_cut ||
    fail "the transparent corner should be cut away: $(screen_pixel $((left + 2)) $((top + 2))) beside $(screen_pixel $((left - 10)) $((top + 2)))"
  stop_clock_now
  [ "$failures" -eq 0 ] || { cat "$work/clock.log" "$work/import.err"; exit 1; }
  exit 0
fi
kill "$probe"; wait "$probe" 2>/dev/null

# ---- Without a compositor: today's depth, cut at half opacity.
start_clock soft.png 232
depth_is 232 24 || fail "without a compositor the PNG dial's window should have today's depth 24"
wait_until 30 bash -c "[ \"\$(import -window root -crop 1x1+$((left + 116))+$((top + 40)) -depth 8 txt:- 2>/dev/null | grep -c srgb)\" = 1 ]"
near "$(screen_pixel $((left + 2)) $((top + 2)))" "$(hex_rgb $background)" 0 ||
  fail "without a compositor the transparent corner should show the desktop, not $(screen_pixel $((left + 2)) $((top + 2)))"
near "$(screen_pixel $((left + sx)) $((top + sy)))" "$(hex_rgb $background)" 0 ||
  fail "without a compositor nothing of the faint shadow should show"

# ---- A compositor starts while the clock runs: a 32-bit window.
start_compositor
wait_until 60 depth_is 232 32 || fail "the clock did not switch to a 32-bit window when a compositor started"
window=$(clock_window 232)
# What is below: the compositor's own desktop, read beside the clock.
expect_shadow() {
  local bg expected shown
  bg=$(screen_pixel $((left - 10)) $((top + sy)))
  expected=$(awk -v d="$dr $dg $db $da" -v b="$bg" 'BEGIN { split(d, p, " "); split(b, q, " ");
    for (i = 1; i <= 3; ++i) printf "%d ", p[i] * p[4] + q[i] * (1 - p[4]) + 0.5 }')
  shown=$(screen_pixel $((left + sx)) $((top + sy)))
  near "$shown" "$expected" 4 || { echo "shadow pixel $shown, expected $expected over $bg"; return 1; }
}
wait_until 30 expect_shadow >/dev/null || fail "the soft shadow should blend with what is below: $(expect_shadow)"

# The pointer passes through the transparent corner and not the face.
pointer_on_clock() {  # X Y: whether the window under the pointer is the clock or holds it
  xdotool mousemove "$1" "$2"
  local under root
  under=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
  root=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$under" ] && [ "$under" != 0 ] && [ "$(printf '0x%x' "$under")" != "$root" ] || return 1
  # The clock itself, or the frame a window manager put around it.
  [ "$under" = "$window" ] || xwininfo -id "$under" -children 2>/dev/null | grep -qi "$(printf '0x%x' "$window")"
}
pointer_on_clock $((left + 116)) $((top + 60)) || fail "the face should take the pointer"
if pointer_on_clock $((left + 2)) $((top + 2)); then fail "the pointer should pass through the transparent corner"; fi

# The compositor goes: the clock is cut at half opacity again.
stop_compositor
wait_until 30 bash -c "[ \"\$(import -window root -crop 1x1+$((left + 2))+$((top + 2)) -depth 8 txt:- 2>/dev/null | grep -ci '$background')\" = 1 ]" ||
  fail "once the compositor stopped the transparent corner should show the desktop: $(screen_pixel $((left + 2)) $((top + 2)))"
stop_clock_now

# ---- Started over a running compositor: 32 bits at once; a BMP dial keeps today's window.
start_compositor
start_clock soft.png 232
depth_is 232 32 || fail "over a compositor the PNG dial's window should have depth 32"
stop_clock_now
start_clock DEFAULT.BMP 200
depth_is 200 24 || fail "a BMP dial's window should keep depth 24 over a compositor"
stop_clock_now
stop_compositor

[ "$failures" -eq 0 ] || { cat "$work/clock.log"; exit 1; }
exit 0
