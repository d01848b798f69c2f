#!/usr/bin/env bash
# CPU time per minute and peak memory of the clock on a virtual X display,
# in its three second-hand modes (ticking, sweeping with SWEEP=1, and none
# with S_LENGTH=0, when it wakes only as the hour and minute hands move),
# beside xclock of the same size and an empty Qt widget (the floor of any Qt
# program). Each program runs alone on its own Xvfb, so the X server's share
# is measured too.
# With --dpi N the desktop is scaled as a high-DPI desktop scales X11
# programs (Xft.dpi: 192 is 200 %), and xclock is drawn at the same size.
#   bash tools/measure_clock.sh [--dpi N] [seconds, default 120] [build dir, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."
dpi=96
if [ "${1:-}" = "--dpi" ]; then
  dpi="${2:?--dpi needs a value}"
  shift 2
fi
seconds="${1:-120}"
build="${2:-build/default}"
source tools/xsession.sh

for program in "$build/bin/velmorin" "$build/bench/velmorin-empty-widget"; do
  [ -x "$program" ] || { echo "measure: $program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/velmorin-measure.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/velmorin" resources/dials/DEFAULT.BMP "$work/"
printf '[VELMORIN]\nSWEEP=1\n' >"$work/sweeping.INI"
printf '[VELMORIN]\nS_LENGTH=0\n' >"$work/no-seconds.INI"
side=200  # DEFAULT.BMP
scaled_side=$((side * dpi / 96))

cpu_ns() { # CPU time of all threads of a process, in nanoseconds (finer than utime's 10 ms)
  cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'
}
peak_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

# measure NAME COMMAND...: runs the command on a fresh display for $seconds.
measure() {
  local name="$1"; shift
  xsession_start 1024x768x24
  # Set while the window manager is connected: Xvfb forgets resources when
  # its last client leaves.
  echo "Xft.dpi: $dpi" | xrdb -merge
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  local pid=$!
  sleep 3  # start-up is not what is measured
  local app0 x0
  app0=$(cpu_ns "$pid"); x0=$(cpu_ns "$XSESSION_XVFB_PID")
  sleep "$seconds"
  local app1 x1 peak
  if ! kill -0 "$pid" 2>/dev/null; then
    printf "%-14s exited before the end of the measurement\n" "$name"
    xsession_stop
    return 0
  fi
  app1=$(cpu_ns "$pid"); x1=$(cpu_ns "$XSESSION_XVFB_PID"); peak=$(peak_kib "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  xsession_stop
  awk -v n="$name" -v a=$((app1 - app0)) -v x=$((x1 - x0)) -v s="$seconds" -v p="$peak" \
    'BEGIN { printf "%-14s %10.1f %12.1f %10.1f %10.1f\n", n, a / 1e6 * 60 / s, x / 1e6 * 60 / s,
             (a + x) / 1e6 * 60 / s, p / 1024 }'
}

echo "Xft.dpi: $dpi"
printf "%-14s %10s %12s %10s %10s\n" "program" "ms CPU/min" "X ms CPU/min" "together" "peak MiB"
measure velmorin ./velmorin &
measure velmorin-sweep ./velmorin --config sweeping.INI &
measure velmorin-no-s ./velmorin --config no-seconds.INI &
measure xclock xclock -analog -update 1 -geometry ${scaled_side}x${scaled_side} &
measure qt-floor "$PWD/$build/bench/velmorin-empty-widget" $side &
wait
