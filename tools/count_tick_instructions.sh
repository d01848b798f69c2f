#!/usr/bin/env bash
# Instructions the clock executes per tick, counted by callgrind while it
# ticks steadily on a virtual X display of its own. Counts, not times, so the
# figure holds on a busy machine.
# Start-up runs without instrumentation; once the window is up and has ticked,
# counting is switched on for a number of seconds and the counts dumped. The
# ticks are the calls of a function that every tick reaches (the clock's
# FaceFrame::Compose, the Qt timer program's paintEvent), so the window's
# edges do not matter; a tick is everything the whole process did in the
# window, every thread, divided by them (a clock that queues a minute of
# ticks in its X server composes them all in one wake; a minute's window
# holds one such wake). A tick's cost depends on where the
# second hand stands, so the default minute, one whole turn, gives the same
# figure run after run (within 0.1 %); 20 seconds vary by 7 %.
#   bash tools/count_tick_instructions.sh [--qt-timer] [--dpi N] [--seconds N, default 60]
#                                         [--max N] [--report] [build dir]
#   --qt-timer  counts bench/velmorin-qt-timer (the floor of a Qt clock) instead
#   --max N     fails when a tick takes more than N instructions
#   --report    adds where they go: per library, per stage, the top functions
# prints: instructions-per-tick N ticks T seconds S
# Exits 77 (skipped) when valgrind is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
program=clock dpi=96 seconds=60 max="" report=no
while [ $# -gt 0 ]; do
  case "$1" in
    --qt-timer) program=qt-timer; shift ;;
    --dpi) dpi="${2:?--dpi needs a value}"; shift 2 ;;
    --seconds) seconds="${2:?--seconds needs a value}"; shift 2 ;;
    --max) max="${2:?--max needs a value}"; shift 2 ;;
    --report) report=yes; shift ;;
    -*) echo "usage: $0 [--qt-timer] [--dpi N] [--seconds N] [--max N] [--report] [build dir]" >&2; exit 2 ;;
    *) break ;;
  esac
done
build="${1:-build/default}"
settle_seconds=3  # ticks before counting starts: the first frames compose the ground

if ! command -v valgrind >/dev/null || ! command -v callgrind_control >/dev/null; then
  echo "count_tick_instructions: skipped: valgrind is not installed (tools/bootstrap.sh test)"
  exit 77
fi
side=200  # DEFAULT.BMP
# The stages of a tick: label|function as callgrind names it (the start of
# the name); indented, within the stage above.
case "$program" in
  clock)
    binary="$build/bin/velmorin" tick_function='FaceFrame::Compose(' args=()
    # One whole turn first: a hand's pixels are traced the first time it
    # stands somewhere; what the clock does for good from the second turn is
    # what is counted.
    settle_seconds=62
    stages="the timer's event, from the event loop|QTimerInfoList::activateTimers(
  the clock's tick handler|TForm1::Timer1Timer(
    a minute of ticks queued in the X server|TForm1::QueueTicks(
      compose the frames|FaceFrame::Compose(
        of which the hands|DrawFaceHands(
      gather the bands|FaceFrame::PendingBands(
      put them in the server's pixmaps|X11TickQueue::Add(
      send the waits and copies|X11TickQueue::Commit(
      learn the server's time|X11TickQueue::CalibrateServerTime(
    without a queue: send to the window (PutImage)|X11Put::Put(
    repaint through the backing store|QWidgetRepaintManager::paintAndFlush(
      of which the widget's paint|QWidgetPrivate::drawWidget(
      of which the flush to the window|QBackingStore::flush(
        of which the X request (xcb)|xcb_image_put" ;;
  qt-timer)
    binary="$build/bench/velmorin-qt-timer" tick_function='TickingWidget::paintEvent(' args=("$side")
    stages="the timer's event, from the event loop|QTimerInfoList::activateTimers(
  the tick: asks for a repaint|(anonymous namespace)::TickingWidget::Tick(
posted events: the repaint|QCoreApplicationPrivate::sendPostedEvents(
  repaint through the backing store|QWidgetRepaintManager::paintAndFlush(
    of which the widget's paint|QWidgetPrivate::drawWidget(
    of which the flush to the window|QBackingStore::flush(
      of which the X request (xcb)|xcb_image_put" ;;
esac
[ -x "$binary" ] || { echo "count_tick_instructions: $binary is missing; build first" >&2; exit 1; }

source tools/xsession.sh
work=$(mktemp -d /tmp/velmorin-ticks.XXXXXX)
pid=""
finish() {
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  xsession_stop
  [ -n "${KEEP_TICK_WORK:-}" ] || rm -rf "$work"
}
trap finish EXIT
# The clock reads its settings beside its program: a copy keeps the build's clean.
cp "$binary" "$work/program"
cp resources/dials/DEFAULT.BMP "$work/"

xsession_start 1024x768x24
# Set while the window manager is connected: Xvfb forgets resources when its
# last client leaves.
echo "Xft.dpi: $dpi" | xrdb -merge
(cd "$work" && HOME="$work" exec valgrind --tool=callgrind --instr-atstart=no \
   --callgrind-out-file="$work/callgrind.out" ./program "${args[@]}") >"$work/valgrind.log" 2>&1 &
pid=$!
for _ in $(seq 1 1200); do
  xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || { echo "count_tick_instructions: the program ended:" >&2; cat "$work/valgrind.log" >&2; exit 1; }
  sleep 0.1
done
xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 ||
  { echo "count_tick_instructions: no window within two minutes" >&2; exit 1; }
sleep "$settle_seconds"

callgrind_control --instr=on "$pid" >>"$work/control.log" 2>&1
start=$(date +%s.%N)
sleep "$seconds"
callgrind_control --dump "$pid" >>"$work/control.log" 2>&1
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
dump="$work/callgrind.out.1"
# The totals line ends a dump.
for _ in $(seq 1 300); do
  grep -q '^totals:' "$dump" 2>/dev/null && break
  sleep 0.1
done
grep -q '^totals:' "$dump" 2>/dev/null ||
  { echo "count_tick_instructions: callgrind wrote no counts:" >&2; cat "$work/control.log" >&2; exit 1; }

# Calls of the tick function: callgrind names a function once, as "(id) name",
# and by its id alone after that.
ticks=$(awk -v want="$tick_function" '
  function name(s,   id) {
    if (match(s, /^\([0-9]+\)/)) {
      id = substr(s, 1, RLENGTH); s = substr(s, RLENGTH + 2)
      if (s != "") names[id] = s
      return names[id]
    }
    return s
  }
  /^c?fn=/ { f = name(substr($0, index($0, "=") + 1)); if (/^cfn=/) callee = f; next }
  /^calls=/ { if (index(callee, want) > 0) { split(substr($0, 7), c, " "); n += c[1] } }
  END { print n + 0 }' "$dump")
total=$(awk '/^totals:/ { print $2 }' "$dump")
[ "$ticks" -gt 0 ] || { echo "count_tick_instructions: no tick in $elapsed s ($tick_function never called)" >&2; exit 1; }
per_tick=$((total / ticks))
echo "instructions-per-tick $per_tick ticks $ticks seconds $elapsed ($program at $dpi dpi)"

if [ "$report" = yes ]; then
  callgrind_annotate --inclusive=no --threshold=100 --auto=no "$dump" >"$work/self" 2>/dev/null
  callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$dump" >"$work/inclusive" 2>/dev/null
  echo
  echo "Per library (own instructions per tick):"
  awk -v ticks="$ticks" -v total="$total" '
    # Lines: "  1,234 (12.34%)  file:function [object]"
    /^ *[0-9][0-9,]* / && /\[/ {
      ir = $1; gsub(",", "", ir)
      obj = $NF; gsub(/[][]/, "", obj); n = split(obj, p, "/"); obj = p[n]
      if (obj ~ /^libc\.so/ && $0 ~ /(malloc|free|realloc|calloc|_int_|tcache|memalign)/) obj = "libc (malloc, free)"
      else if (obj ~ /^libc\.so/) obj = "libc (other)"
      else if (obj == "program") obj = "the program itself"
      else sub(/\.so.*/, "", obj)
      by[obj] += ir
    }
    END {
      for (o in by) printf "%12d %5.1f%%  %s\n", by[o] / ticks, 100 * by[o] / total, o | "sort -rn"
    }' "$work/self"
  echo
  echo "Stages (inclusive instructions per tick; a stage missing was not reached):"
  while IFS='|' read -r label fn; do
    awk -v label="$label" -v fn="$fn" -v ticks="$ticks" '
      /^ *[0-9][0-9,]* / {
        ir = $1; gsub(",", "", ir)
        line = $0; sub(/^ *[0-9,]+ *(\([^)]*\))? */, "", line); sub(/^[^:]*:/, "", line)
        if (index(line, fn) == 1 && ir + 0 > best) best = ir + 0
      }
      END { if (best) printf "%12d  %-52s %s\n", best / ticks, label, fn }' "$work/inclusive"
  done <<<"$stages"
  echo
  echo "Top functions, inclusive instructions per tick:"
  awk -v ticks="$ticks" '
    /^ *[0-9][0-9,]* / && /\[/ && shown < 25 {
      ir = $1; gsub(",", "", ir)
      line = $0; sub(/^ *[0-9,]+ *(\([^)]*\))? */, "", line); sub(/ \[[^]]*\]$/, "", line); sub(/^[^:]*:/, "", line)
      if (length(line) > 90) line = substr(line, 1, 87) "..."
      printf "%12d  %s\n", ir / ticks, line; shown++
    }' "$work/inclusive"
fi

if [ -n "$max" ] && [ "$per_tick" -gt "$max" ]; then
  echo "count_tick_instructions: FAIL: $per_tick instructions per tick, more than the bound $max"
  exit 1
fi
