// Builds BMP file bytes for tests, with every header field settable, and
// writes them to files in a temporary folder.
#pragma once

#include "bmp_reader.h"
#include "bmp_types.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// For comparing colour tables in tests; found by lookup from std::vector's ==.
inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline void PrintTo(const RGBQUAD& c, std::ostream* out) {
    *out << "{b " << int{c.rgbBlue} << ", g " << int{c.rgbGreen} << ", r " << int{c.rgbRed}
         << ", reserved " << int{c.rgbReserved} << "}";
}

namespace bmptest {

// The parts of a BMP file in file order: file header, info header (40 bytes
// plus headerTail), colour table, gap, pixel data. Fields left unset are
// filled in by Bytes(): bfSize with the length of the file, bfOffBits with
// the offset just past the gap.
struct BmpBuilder {
    BITMAPFILEHEADER file{kBmpSignature, 0, 0, 0, 0};
    BITMAPINFOHEADER info{};
    std::optional<DWORD> fileSize;  // bfSize
    std::optional<DWORD> offBits;   // bfOffBits
    // Bytes behind the first 40 of the info header; zeros up to biSize when empty.
    std::vector<BYTE> headerTail;
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> gap;
    std::vector<BYTE> pixels;
    std::optional<std::size_t> cutAt;  // keep only this many bytes of the file

    std::vector<BYTE> Bytes() const;
    std::size_t PixelOffset() const;  // where pixels begin in Bytes()
};

// A BI_RGB picture with a 40-byte header, a full colour table for 1, 4 and 8
// bits (entry i is {i, 2i, 3i, 0x80 | i} as blue, green, red, reserved, so
// every field is distinct and reserved bytes are not 0) and pixel rows that
// count bytes up from 1.
BmpBuilder MakeBmp(int width, int height, WORD bitCount);

// The DIB row size, for building pixel data in tests.
std::size_t RowBytes(int width, int bitCount);

// A folder under the system's temporary folder, removed with everything in
// it when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    std::string Path(const std::string& name) const;
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const;
    std::string Write(const std::string& name, const BmpBuilder& bmp) const {
        return Write(name, bmp.Bytes());
    }

private:
    std::string path_;
};

// What ReadBmpFile handed over, with copies of its pixels and colours for
// comparing them in tests.
struct ReadResult : BmpReadResult {
    using BmpReadResult::BmpReadResult;

    const BITMAPINFOHEADER& header() const { return info->bmiHeader; }
    std::vector<BYTE> pixels() const {
        const auto* begin = static_cast<const BYTE*>(bits);
        return {begin, begin + bitmap->imageSize};
    }
    std::vector<RGBQUAD> table(std::size_t count) const {
        return {info->bmiColors, info->bmiColors + count};
    }
};

}  // namespace bmptest
