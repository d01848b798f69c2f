/*
 * Turns a picture into the bytes of a BMP file. Pixel data, which PackRows can make from a
 * callback, gets an info header and colour table in front, then a file header, before it is saved.
 * Sizes and offsets come from the vectors' lengths, but width, height and bit count are taken as
 * given and must match the data.
 */
#include "bmp_writer.h"

#include "byte_writer.h"
#include "gdi.h"
#include "little_endian.h"

#include <algorithm>
#include <cstring>

namespace tools {

std::vector<BYTE> DibBytes(const BmpImage& image) {
    const BITMAPINFOHEADER info{.biSize = sizeof(BITMAPINFOHEADER), .biWidth = image.width,
                                .biHeight = image.height, .biPlanes = 1,
                                .biBitCount = image.bitCount, .biCompression = image.compression,
                                .biSizeImage = static_cast<DWORD>(image.data.size()),
                                .biXPelsPerMeter = image.pelsPerMeter,
                                .biYPelsPerMeter = image.pelsPerMeter,
                                .biClrUsed = static_cast<DWORD>(image.colours.size()),
                                .biClrImportant = image.importantColours};
    const std::size_t tableBytes = image.colours.size() * sizeof(RGBQUAD);
    std::vector<BYTE> out(sizeof info + tableBytes + image.data.size());
    std::memcpy(out.data(), &info, sizeof info);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (tableBytes != 0) std::memcpy(out.data() + sizeof info, image.colours.data(), tableBytes);
    std::copy(image.data.begin(), image.data.end(), out.begin() + static_cast<std::ptrdiff_t>(sizeof info + tableBytes));
    return out;
}

std::vector<BYTE> BmpFileBytes(const BmpImage& image) {
    const std::vector<BYTE> dib = DibBytes(image);
    // The pixel offset is all that precedes the data: with 256 colours, 14 + 40 + 1024 = 1078
    // bytes.
    const BITMAPFILEHEADER file{.bfType = kBmpSignature,
                                .bfSize = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + dib.size()),
                                .bfReserved1 = 0, .bfReserved2 = 0,
                                .bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + dib.size() -
                                                                image.data.size())};
    std::vector<BYTE> out(sizeof file + dib.size());
    std::memcpy(out.data(), &file, sizeof file);
    std::copy(dib.begin(), dib.end(), out.begin() + sizeof file);
    return out;
}

bool SaveBmp(const std::string& path, const BmpImage& image) { return SaveBytes(path, BmpFileBytes(image)); }

std::vector<BYTE> PackRows(int width, int height, WORD bitCount, const PixelValue& valueAt) {
    const std::size_t rowSize = DibRowSize(width, bitCount);
    // The zeros matter: 1-bit and 4-bit pixels are OR-ed in, and padding is not written again. A
    // height of zero or less gives no data.
    std::vector<BYTE> data(rowSize * static_cast<std::size_t>(height > 0 ? height : 0), 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = data.data() + rowSize * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = valueAt(x, y);
            switch (bitCount) {
            // The leftmost pixel takes the highest bit: x = 0 goes to bit 7, x = 7 to bit 0.
            case 1: row[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<BYTE>((v & 0x0F) << (x % 2 == 0 ? 4 : 0)); break;
            case 8: row[x] = static_cast<BYTE>(v); break;
            case 24: platform::le::Store24(row + 3 * x, v); break;
            }
        }
    }
    return data;
}

}  // namespace tools
