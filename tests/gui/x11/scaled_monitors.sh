# Sourced by the tests of a clock on RandR monitors of different scales, one
# Xvfb screen split into LEFT at 100 % and RIGHT at 200 %
# (QT_SCREEN_SCALE_FACTORS). The test copies the program and its dial into
# $work, then calls start_scaled_clock and expect. Xvfb's own monitor,
# "screen", spans the whole screen and so overlaps the test's: the test
# deletes it, or Qt may keep the clock on it (a window stays on the first
# screen that holds its centre).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/desktop_session.sh"

# scaled_session NAME SCREEN: a work folder and an X session of SCREEN
# (WIDTHxHEIGHTxDEPTH), both gone when the test ends.
scaled_session() {
  window=""
  desktop_session "$1" "$2" clock_pid
}

# start_scaled_clock: the copy in $work, with its settings there; returns once its window shows.
start_scaled_clock() {
  (cd "$work" && QT_SCREEN_SCALE_FACTORS="LEFT=1;RIGHT=2" exec ./velmorin) >"$work/clock.log" 2>&1 &
  clock_pid=$!
  wait_until 30 find_window || { echo "the clock never came onto the screen:"; cat "$work/clock.log"; exit 1; }
}
find_window() {
  window=$(xdotool search --onlyvisible --pid "$clock_pid" --name '^Velmorin$' 2>/dev/null | head -1)
  [ -n "$window" ]
}

# stands_as X Y WIDTH HEIGHT: the clock's X window there, of that size in
# device pixels, and the test's own check `also` (if set) passes.
stands_as() {
  local info
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  grep -q "Absolute upper-left X:  $1\$" <<<"$info" && grep -q "Absolute upper-left Y:  $2\$" <<<"$info" &&
    grep -q "Width: $3\$" <<<"$info" && grep -q "Height: $4\$" <<<"$info" || return 1
  [ -z "${also:-}" ] || $also "$@"
}
# what="..." expect X Y WIDTH HEIGHT: waits for stands_as (up to
# $expect_limit seconds, 30 unless the test sets more), or fails the test
# saying what.
expect() {
  if ! wait_until "${expect_limit:-30}" stands_as "$@"; then
    echo "FAIL: $what: expected the clock at $1, $2, $3 x $4; it has:"
    xwininfo -id "$window" | grep -E 'Absolute|Width|Height'
    xwininfo -shape -id "$window" | grep -E 'shape extents'
    cat "$work/clock.log"
    exit 1
  fi
}

# end_clock_cleanly: TERM, and the test fails unless the clock ends with status 0.
end_clock_cleanly() {
  local code=0
  stop_clock "$clock_pid" || code=$?
  clock_pid=""
  [ "$code" -eq 0 ] || { echo "FAIL: the clock ended with status $code"; exit 1; }
}
