// BMP files for the resource generators and the benchmarks: the headers are
// filled in from the picture, the pixel data is taken as given.
#pragma once

#include "bmp_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

// One picture as a BMP file stores it.
struct BmpImage {
    int width = 0;
    int height = 0;  // negative for rows stored top-down
    WORD bitCount = 8;
    DWORD compression = BI_RGB;
    std::vector<RGBQUAD> colours{};  // the colour table; its length is biClrUsed
    std::vector<BYTE> data{};        // the pixel data as stored; its length is biSizeImage
    LONG pelsPerMeter = 2835;        // 72 dots per inch
    DWORD importantColours = 0;      // 0: all of them
};

// The info header, the colour table and the pixel data: what follows the file
// header in a BMP file, and an image in an icon file.
std::vector<BYTE> DibBytes(const BmpImage& image);

std::vector<BYTE> BmpFileBytes(const BmpImage& image);
bool SaveBmp(const std::string& path, const BmpImage& image);  // false when it cannot be written

// Uncompressed pixel data of 1, 4, 8 or 24 bits: rows bottom first, each
// filled up to a multiple of four bytes, from valueAt(x, y) with y counted
// from the top: a colour index, or 0xRRGGBB for 24 bits. Pixels are asked
// for row by row from the top, so a generator of random values gives the
// same picture every time.
using PixelValue = std::function<std::uint32_t(int x, int y)>;
std::vector<BYTE> PackRows(int width, int height, WORD bitCount, const PixelValue& valueAt);

}  // namespace tools
