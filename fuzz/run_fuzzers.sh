#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time.
#   bash fuzz/run_fuzzers.sh [seconds per target, default 60]
# Seeds: the bmpsuite pictures, the sample dials (BMP, PNG, SVG), the icons, a
# version block of our own and a few of the system's zone files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/bmp" "$corpus/version" "$corpus/elf" "$corpus/region" "$corpus/zone" "$corpus/alpha" "$corpus/png" "$corpus/ini"

bmpsuite="${VELMORIN_BMPSUITE:-$PWD/../shared/bmpsuite}"
origin=$(git config --get remote.origin.url 2>/dev/null || true)
origin=${origin#file://}
if [ ! -d "$bmpsuite" ] && [ "${origin#/}" != "$origin" ] && [ -d "$origin/../shared/bmpsuite" ]; then
  bmpsuite="$origin/../shared/bmpsuite"  # a clone of a local checkout, as CI makes
fi
if [ -d "$bmpsuite" ]; then
  find "$bmpsuite" -iname '*.bmp' -size -256k -exec cp -t "$corpus/bmp" {} + 2>/dev/null || true
fi
cp resources/dials/*.[bB][mM][pP] "$corpus/bmp/" 2>/dev/null || true
cp resources/dials/*.png resources/dials/*.svg resources/icon/*.png "$corpus/alpha/" 2>/dev/null || true
cp resources/dials/*.png resources/icon/*.png "$corpus/png/" 2>/dev/null || true
# The region target takes an info header and its pixels: a BMP file less its
# first 14 bytes, which is near enough for uncompressed pictures.
for f in "$corpus"/bmp/*; do
  if [ "$(stat -c %s "$f")" -le 65536 ]; then tail -c +15 "$f" >"$corpus/region/$(basename "$f")"; fi
done

# The version block the program carries, with the project's version, starts the corpus.
version=$(sed -n 's/^project(Velmorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
"$out/tools/velmorin-verblock" resources/version.txt "$corpus/version/velmorin.bin" \
  --set "FileVersion=$version" >/dev/null
cp "$out/tools/velmorin-verblock" "$corpus/elf/verblock"
for zone in Europe/Berlin America/Santiago Australia/Lord_Howe Asia/Kathmandu UTC; do
  cp "/usr/share/zoneinfo/$zone" "$corpus/zone/${zone//\//-}" 2>/dev/null || true
done
printf 'EST5EDT,M3.2.0,M11.1.0' >"$corpus/zone/rule"
printf '; by hand\r\n[VELMORIN]\nFILENAME="a b.bmp"\nSCALE=0x96\n\n[Other]\nX=1' >"$corpus/ini/hand-edited"
printf '\xEF\xBB\xBF[velmorin]\r\n  filename = \x8E\x9E.bmp \r\n[S]\nK=\n[S]\nK=2\n' >"$corpus/ini/bom-and-duplicates"

run() {
  local target="$1" seeds="$2"
  echo "fuzz: $target for ${seconds}s"
  mkdir -p "$out/crashes/$target"
  "$out/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$out/crashes/$target/" \
    "$seeds" 2>"$out/$target.log" || { tail -50 "$out/$target.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$out/$target.log" || true
}

run fuzz_bmp_reader "$corpus/bmp"
run fuzz_region "$corpus/region"
run fuzz_png_chunks "$corpus/png"
run fuzz_version_block "$corpus/version"
run fuzz_elf_section "$corpus/elf"
run fuzz_zone_file "$corpus/zone"
run fuzz_profile "$corpus/ini"
# Built only where Qt is found.
if [ -x "$out/fuzz/fuzz_alpha_picture" ]; then run fuzz_alpha_picture "$corpus/alpha"; fi
