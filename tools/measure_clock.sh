#!/usr/bin/env bash
# CPU time per minute and peak memory of the clock on virtual X displays, at
# 96 dpi and at Xft.dpi 192 (200 %, where the clock draws at scale 2 and
# xclock is drawn twice as large), then the ratios of the clock's goals with
# PASS or FAIL, and the start-up figures of tools/measure_startup.sh.
# Measured: the clock in its three second-hand modes (ticking, sweeping with
# SWEEP=1, and none with S_LENGTH=0, when it wakes only as the hour and minute
# hands move), xclock, a Qt widget that repaints a small square once a second
# (the floor of any Qt clock) and an empty Qt widget (the floor of any Qt
# program). Each runs alone on its own Xvfb, so the X server's share is
# measured too.
# Schedule: the programs start one at a time, each once the last one's window
# is up, so no start-up overlaps another or the measurement; then all twelve
# are measured over the same seconds. Every figure of a comparison so sees the
# same load of a shared machine, and the clocks' once-a-second wake-ups
# compete alike.
# The seconds are whole minutes: a ticking clock queues a minute of ticks in
# its X server at a time, so each clock's share then holds the same number of
# those wakes wherever in its minute the measurement starts.
#   bash tools/measure_clock.sh [seconds, default 240] [build dir, default build/default]
# The whole run takes about the seconds plus a minute, and another five
# minutes for tools/measure_startup.sh (thirty starts a scale) when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-240}"
build="${2:-build/default}"
dpis=(96 192)
settle_seconds=5  # after the last start: first paints and lazy set-ups end
side=200          # DEFAULT.BMP

# The goals, as ratios that must not be exceeded.
goal_cpu=0.7           # (a) clock CPU / xclock CPU
goal_cpu_with_x=0.7    # (b) (clock + its X server) / (xclock + its X server)
goal_high_dpi=1.5      # (c) clock CPU at 192 dpi / at 96 dpi
goal_startup_ms=10     # (d) start-up beyond the empty widget's
goal_peak_mib=5        # (e) peak memory beyond the empty widget's

qt_timer="$build/bench/velmorin-qt-timer"
empty="$build/bench/velmorin-empty-widget"
for program in "$build/bin/velmorin" "$qt_timer" "$empty"; do
  [ -x "$program" ] || { echo "measure: $program is missing; build first" >&2; exit 1; }
done
command -v xclock >/dev/null || { echo "measure: xclock is missing (x11-apps)" >&2; exit 1; }
qt_timer="$PWD/$qt_timer"
empty="$PWD/$empty"

source tools/xsession.sh
work=$(mktemp -d /tmp/velmorin-measure.XXXXXX)
names=() pids=() xpids=() wms=() dirs=()
cleanup() {
  local i
  for i in "${!pids[@]}"; do
    if kill "${pids[i]}" 2>/dev/null; then wait "${pids[i]}" 2>/dev/null || true; fi
    XSESSION_XVFB_PID=${xpids[i]} XSESSION_WM_PID=${wms[i]} XSESSION_DIR=${dirs[i]} \
      XSESSION_BUS_PID="" XSESSION_SAVED_XAUTHORITY="" XSESSION_SAVED_BUS="" xsession_stop
  done
  names=() pids=() xpids=() wms=() dirs=()
}
trap 'cleanup; rm -rf "$work"' EXIT

# One folder per dpi: a clock's settings file lies beside its program, and
# one clock runs per settings file.
for dpi in "${dpis[@]}"; do
  mkdir "$work/$dpi"
  cp "$build/bin/velmorin" resources/dials/DEFAULT.BMP "$work/$dpi/"
  printf '[VELMORIN]\nSWEEP=1\n' >"$work/$dpi/sweeping.INI"
  printf '[VELMORIN]\nS_LENGTH=0\n' >"$work/$dpi/no-seconds.INI"
done

cpu_ns() { # CPU time of all threads of a process, in nanoseconds (finer than utime's 10 ms)
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}
peak_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# start NAME DPI COMMAND...: the command on a display of its own, returning
# once its window is mapped. A program whose window does not come within half
# a minute is started again once on a new display: now and then xclock sits
# there without a window and without CPU, which would leave a run without
# its figures.
start() {
  local name="$1" dpi="$2"; shift 2
  local pid attempt i
  for attempt in 1 2; do
    xsession_start 1024x768x24
    # Set while the window manager is connected: Xvfb forgets resources when
    # its last client leaves.
    echo "Xft.dpi: $dpi" | xrdb -merge
    (cd "$work/$dpi" && exec "$@") >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 1 300); do
      xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || { echo "measure: $name at $dpi dpi ended at start" >&2; exit 1; }
      sleep 0.1
    done
    [ "$i" -lt 300 ] && break
    if [ "$attempt" = 1 ]; then
      echo "measure: $name at $dpi dpi showed no window within half a minute; starting it again" >&2
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      xsession_stop
    else
      # Measured all the same: one late window should not cost the whole run.
      echo "measure: $name at $dpi dpi showed no window again; its figures may be off" >&2
    fi
  done
  names+=("$name@$dpi") pids+=("$pid") xpids+=("$XSESSION_XVFB_PID") wms+=("$XSESSION_WM_PID")
  dirs+=("$XSESSION_DIR")
  # The next session takes these over; cleanup stops each from the arrays.
  XSESSION_XVFB_PID="" XSESSION_WM_PID="" XSESSION_DIR=""
}

for dpi in "${dpis[@]}"; do
  scaled_side=$((side * dpi / 96))
  start velmorin "$dpi" ./velmorin
  start velmorin-sweep "$dpi" ./velmorin --config sweeping.INI
  start velmorin-no-s "$dpi" ./velmorin --config no-seconds.INI
  start xclock "$dpi" xclock -analog -update 1 -geometry "${scaled_side}x${scaled_side}"
  start qt-timer "$dpi" "$qt_timer" "$side"
  start qt-floor "$dpi" "$empty" "$side"
done
sleep "$settle_seconds"

declare -A app0 x0
for i in "${!pids[@]}"; do
  app0[$i]=$(cpu_ns "${pids[i]}"); x0[$i]=$(cpu_ns "${xpids[i]}")
done
sleep "$seconds"
results="$work/results"  # NAME@DPI app-ms/min x-ms/min peak-kib
for i in "${!pids[@]}"; do
  if ! kill -0 "${pids[i]}" 2>/dev/null; then
    echo "${names[i]} ended" >>"$results"
    continue
  fi
  a=$(($(cpu_ns "${pids[i]}") - app0[$i])); x=$(($(cpu_ns "${xpids[i]}") - x0[$i]))
  awk -v n="${names[i]}" -v a="$a" -v x="$x" -v s="$seconds" -v p="$(peak_kib "${pids[i]}")" \
    'BEGIN { printf "%s %.3f %.3f %d\n", n, a / 1e6 * 60 / s, x / 1e6 * 60 / s, p }' >>"$results"
done
cleanup

echo "CPU in ms per minute over the same $seconds s; X is each program's own X server"
awk -v dpis="${dpis[*]}" '
  { app[$1] = $2; x[$1] = $3; peak[$1] = $4; ended[$1] = ($2 == "ended")
    split($1, p, "@"); if (!(p[1] in seen)) { seen[p[1]] = 1; order[++n] = p[1] } }
  END {
    nd = split(dpis, d, " ")
    printf "%-15s", ""
    for (j = 1; j <= nd; j++) printf "| %-38s", d[j] " dpi"
    printf "\n%-15s", "program"
    for (j = 1; j <= nd; j++) printf "| %8s %8s %9s %9s ", "CPU", "X", "together", "peak MiB"
    printf "\n"
    for (i = 1; i <= n; i++) {
      printf "%-15s", order[i]
      for (j = 1; j <= nd; j++) {
        k = order[i] "@" d[j]
        if (ended[k]) printf "| %-38s", "ended before the end"
        else printf "| %8.1f %8.1f %9.1f %9.1f ", app[k], x[k], app[k] + x[k], peak[k] / 1024
      }
      printf "\n"
    }
  }' "$results"

echo
echo "Goals (the clock ticking, its default):"
awk -v ga="$goal_cpu" -v gb="$goal_cpu_with_x" -v gc="$goal_high_dpi" '
  { app[$1] = $2; x[$1] = $3 }
  function ratio(a, b) { return b > 0 ? a / b : -1 }
  function verdict(r, goal) { return r < 0 ? "no figure" : (r <= goal + 1e-9 ? "PASS" : "FAIL") }
  function line(label, r96, r192, goal) {
    printf "%-44s 96 dpi %5.2f %-4s   192 dpi %5.2f %-4s   (goal <= %s)\n",
      label, r96, verdict(r96, goal), r192, verdict(r192, goal), goal
  }
  END {
    line("(a) clock CPU / xclock CPU", ratio(app["velmorin@96"], app["xclock@96"]),
         ratio(app["velmorin@192"], app["xclock@192"]), ga)
    line("(b) (clock + X) / (xclock + X)",
         ratio(app["velmorin@96"] + x["velmorin@96"], app["xclock@96"] + x["xclock@96"]),
         ratio(app["velmorin@192"] + x["velmorin@192"], app["xclock@192"] + x["xclock@192"]), gb)
    r = ratio(app["velmorin@192"], app["velmorin@96"])
    printf "%-44s %5.2f %-4s   (goal <= %s)\n", "(c) clock CPU at 192 dpi / at 96 dpi", r, verdict(r, gc), gc
    printf "%-44s 96 dpi %5.2f        192 dpi %5.2f        (for information)\n",
      "    clock CPU / qt-timer CPU", ratio(app["velmorin@96"], app["qt-timer@96"]),
      ratio(app["velmorin@192"], app["qt-timer@192"])
  }' "$results"

echo
if [ -f tools/measure_startup.sh ]; then
  # Thirty starts a scale: on a busy machine the median of ten moved by 20 ms
  # from run to run, twice the goal.
  if bash tools/measure_startup.sh 30 "$build" >"$work/startup" 2>&1; then
    awk -v gd="$goal_startup_ms" -v ge="$goal_peak_mib" '
      function verdict(v, goal) { return v <= goal + 1e-9 ? "PASS" : "FAIL" }
      /^Xft.dpi:/ { dpi = $2 " dpi" }
      /^startup-ms/ { printf "%-8s %s   (d) %s (goal diff <= %s ms)\n", dpi, $0, verdict($NF, gd), gd }
      /^peak-mib/ { printf "%-8s %s   (e) %s (goal diff <= %s MiB)\n", dpi, $0, verdict($NF, ge), ge }
    ' "$work/startup"
  else
    echo "(d), (e): tools/measure_startup.sh failed:"
    cat "$work/startup"
  fi
else
  echo "(d), (e): tools/measure_startup.sh is missing: no start-up or peak memory figures"
fi
