// Decoders of the BI_RLE8 and BI_RLE4 run-length encodings.
#pragma once

#include "bmp_types.h"

#include <cstddef>
#include <span>

// Both decode `data` into `image`, a zero-filled buffer with the layout of an
// uncompressed pixel array: rows of rowSize bytes, the first row in memory
// being the bottom row of the picture.
//
// Runs are not cut at the end of a row: pixel (c, r) is byte r * rowSize + c
// for RLE8 and a nibble of byte r * rowSize + c / 2 for RLE4 (high nibble for
// even c), so a run reaching past the row goes on in the next row. Pixels no
// run reaches keep their value. RLE4 pixels are ORed into their nibbles.
//
// Bounds: no byte beyond `data` is read and none outside `image` is written.
// Pixels that fall beyond the buffer are dropped; the stream ends at an end
// of bitmap or where the data ends, after writing whatever part of a cut
// absolute run is there.
void DecodeRle8(std::span<const BYTE> data, std::span<BYTE> image, std::size_t rowSize);
void DecodeRle4(std::span<const BYTE> data, std::span<BYTE> image, std::size_t rowSize);
