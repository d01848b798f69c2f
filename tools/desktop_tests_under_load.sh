#!/usr/bin/env bash
# The desktop tests on a busy machine: one `yes` per core keeps every core
# busy while ctest runs the x11 label; both are stopped by their PIDs.
#   bash tools/desktop_tests_under_load.sh [build dir, default build/default] [ctest args...]
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
shift || true

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  load_pids=()
}
trap stop_load EXIT
trap 'exit 143' TERM INT

for _ in $(seq 1 "$(nproc)"); do
  yes >/dev/null &
  load_pids+=("$!")
done
echo "load: ${#load_pids[@]} busy processes (${load_pids[*]})"
ctest --test-dir "$build" -L x11 --output-on-failure "$@"
