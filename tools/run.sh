#!/usr/bin/env bash
# Builds Velmorin and runs the clock on the default dial. The INI file is
# written beside the executable (build/default/bin/velmorin.INI).
# Without a display, the clock runs on a virtual X server until its face is
# painted, and a screenshot of the screen is saved instead.
#   bash tools/run.sh
#   bash tools/run.sh --screenshot FILE
# --screenshot always uses a virtual X server and fresh settings (the clock
# as it comes), and saves the clock with a little of the desktop around it
# as the PNG file FILE.
set -euo pipefail

shot=""
case "$#:${1:-}" in
    0:) ;;
    2:--screenshot) shot=$(realpath -m -- "$2") ;;
    *) echo "usage: $0 [--screenshot FILE]" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/bootstrap.sh run
# GoogleTest and Google Benchmark come with the tests' packages
# (tools/test.sh); without them the clock is configured alone.
options=()
for p in libgtest-dev libgmock-dev libbenchmark-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        options=(-DVELMORIN_TESTS=OFF -DVELMORIN_BENCH=OFF)
    fi
done
cmake --preset default "${options[@]}" >/dev/null
cmake --build --preset default --target velmorin

bin="$root/build/default/bin"
cd "$bin"  # DEFAULT.BMP is looked up in the current folder

work=$(mktemp -d /tmp/velmorin-run.XXXXXX)
clock=""
xsession=0
finish() {
    if [ -n "$clock" ]; then
        kill "$clock" 2>/dev/null || true
        wait "$clock" 2>/dev/null || true
    fi
    [ "$xsession" -eq 1 ] && xsession_stop
    rm -rf "$work"
}
trap finish EXIT
# Qt keeps its runtime files there and warns without one: a root shell or a
# plain ssh session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

if [ -z "$shot" ] && [ -n "${DISPLAY:-}" ] && xprop -root >/dev/null 2>&1; then
    status=0
    ./velmorin || status=$?
    exit "$status"
fi

. "$root/tools/xsession.sh"
. "$root/tools/clock_window.sh"
xsession=1

xsession_start 640x480x24
# A desktop colour, so that the window's outline shows.
xsetroot -solid '#3a6e8f'
args=()
margin=24
if [ -n "$shot" ]; then
    printf '[VELMORIN]\nFORM_LEFT=%d\nFORM_TOP=%d\n' "$margin" "$margin" >"$work/velmorin.INI"
    args=(--config "$work/velmorin.INI")
fi
./velmorin "${args[@]}" &
clock=$!
window=$(clock_window_wait "$clock" 60)
deadline=$((SECONDS + 30))
until clock_window_painted "$window"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        echo "run: the clock's window shows one flat colour after 30 s" >&2
        break
    fi
    sleep 0.2
done

if [ -n "$shot" ]; then
    mkdir -p "$(dirname "$shot")"
    clock_window_shot "$window" "$shot" "$margin"
    echo "Screenshot of the clock saved to $shot"
else
    shot="$root/build/default/velmorin-screenshot.png"
    import -window root "$shot"
    echo "No display here: the clock ran on a virtual X server; screenshot saved to $shot"
fi
