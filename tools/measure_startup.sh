#!/usr/bin/env bash
# Start-up time and peak memory of the clock beside an empty Qt widget of
# the same size (the floor of any Qt program), on one virtual X display.
# Each run starts a program under bench/velmorin-startup-probe, which times
# it from exec until its window is mapped and painted, and reads its peak
# memory (VmHWM) once it has ticked a few times. The two programs take turns,
# after one unmeasured start of each that warms the caches.
# The clock runs from a folder of its own with DEFAULT.BMP and no settings
# file, and every run gets a fresh HOME, so no user settings are read.
# Without --dpi it measures at 96 dpi and at Xft.dpi 192 (200 %).
#   bash tools/measure_startup.sh [--dpi N] [runs, default 10] [build dir, default build/default]
# prints per dpi:
#   Xft.dpi: N
#   startup-ms clock X empty Y diff Z      (medians, milliseconds)
#   peak-mib clock X empty Y diff Z        (medians, MiB)
set -euo pipefail
cd "$(dirname "$0")/.."
dpis=(96 192)
if [ "${1:-}" = "--dpi" ]; then
  dpis=("${2:?--dpi needs a value}")
  shift 2
fi
runs="${1:-10}"
build="${2:-build/default}"
source tools/xsession.sh

probe="$build/bench/velmorin-startup-probe"
for program in "$build/bin/velmorin" "$build/bench/velmorin-empty-widget" "$probe"; do
  [ -x "$program" ] || { echo "measure: $program is missing; build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)  # the runs start in a folder of their own
probe="$build/bench/velmorin-startup-probe"
empty="$build/bench/velmorin-empty-widget"

work=$(mktemp -d /tmp/velmorin-startup.XXXXXX)
trap 'xsession_stop; rm -rf "$work"' EXIT
# Beside a copy of the program its settings file is its own, out of the build.
cp "$build/bin/velmorin" resources/dials/DEFAULT.BMP "$work/"
side=200  # DEFAULT.BMP

# run NAME COMMAND...: one start under the probe in a fresh home; appends
# "NAME MS KIB" to $work/results.
run() {
  local name="$1"; shift
  rm -rf "$work/home" "$work/velmorin.INI"
  mkdir -m 700 -p "$work/home/.config" "$work/home/runtime"
  local out
  out=$(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_RUNTIME_DIR="$work/home/runtime" "$probe" "$@" 2>"$work/probe.log") || {
    echo "measure: $name did not start:" >&2
    cat "$work/probe.log" >&2
    return 1
  }
  awk -v n="$name" '/^startup-ms/ { ms = $2 } /^peak-kib/ { kib = $2 }
                    END { print n, ms, kib }' <<<"$out" >>"$work/results"
}

median() { # NAME COLUMN: the median of a column of $work/results for NAME
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for dpi in "${dpis[@]}"; do
  xsession_start 1024x768x24
  # Set while the window manager is connected: Xvfb forgets resources when
  # its last client leaves.
  echo "Xft.dpi: $dpi" | xrdb -merge
  : >"$work/results"
  run warm ./velmorin
  run warm "$empty" $side
  for _ in $(seq 1 "$runs"); do
    run clock ./velmorin
    run empty "$empty" $side
  done
  xsession_stop
  echo "Xft.dpi: $dpi"
  clock_ms=$(median clock 2); empty_ms=$(median empty 2)
  clock_kib=$(median clock 3); empty_kib=$(median empty 3)
  awk -v c="$clock_ms" -v e="$empty_ms" \
    'BEGIN { printf "startup-ms clock %.1f empty %.1f diff %.1f\n", c, e, c - e }'
  awk -v c="$clock_kib" -v e="$empty_kib" \
    'BEGIN { printf "peak-mib clock %.1f empty %.1f diff %.1f\n", c / 1024, e / 1024, (c - e) / 1024 }'
done
