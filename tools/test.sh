#!/usr/bin/env bash
# Builds Velmorin and runs every test: the core tests, the in-process GUI tests
# (offscreen) and the desktop tests, which start their own X server. The tests
# share no file nor display, so ctest runs one on each core.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh test
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "$(nproc)" "$@"
