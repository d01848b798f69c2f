// The bitmap file structures of the published BMP/DIB format, with their
// published field names and little-endian byte layout. The project only runs
// on little-endian machines; the static_asserts pin the layout.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the BMP structures are read straight from the file's bytes");

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The header block: the info header followed by the colour table. Declared
// with one colour slot; a block is allocated with room for all of its entries.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
    friend bool operator==(const RECT&, const RECT&) = default;
};

// The file header's size, and the info header sizes (biSize) that tell the
// header versions apart. Every Windows header from BITMAPINFOHEADER on begins
// with its 40 bytes.
inline constexpr DWORD kBmpFileHeaderSize = 14;
inline constexpr DWORD kBmpCoreHeaderSize = 12;   // BITMAPCOREHEADER (OS/2 1.x), 16-bit sizes
inline constexpr DWORD kBmpInfoHeaderSize = 40;   // BITMAPINFOHEADER
inline constexpr DWORD kBmpV2HeaderSize = 52;     // BITMAPV2INFOHEADER
inline constexpr DWORD kBmpV3HeaderSize = 56;     // BITMAPV3INFOHEADER
inline constexpr DWORD kBmpOs2V2HeaderSize = 64;  // OS/2 2.x
inline constexpr DWORD kBmpV4HeaderSize = 108;    // BITMAPV4HEADER
inline constexpr DWORD kBmpV5HeaderSize = 124;    // BITMAPV5HEADER

static_assert(sizeof(BITMAPFILEHEADER) == kBmpFileHeaderSize);
static_assert(sizeof(BITMAPINFOHEADER) == kBmpInfoHeaderSize);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 8);
static_assert(sizeof(RECT) == 16);

inline constexpr WORD kBmpSignature = 0x4D42;  // "BM"
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr unsigned DIB_RGB_COLORS = 0;
inline constexpr BYTE PC_RESERVED = 0x01;
inline constexpr WORD kPaletteVersion = 0x300;

// The number of rows of a picture: the magnitude of biHeight, whose sign only
// gives the row order (negative: top-down). 64-bit, so that the most negative
// height, -2^31, has its 2^31 rows without overflow.
constexpr std::int64_t BmpRowCount(const BITMAPINFOHEADER& header) {
    return header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
}

// The bit counts a picture can have: 1, 4 and 8 with a colour table, 16, 24
// and 32 without one.
constexpr bool IsBmpBitCount(unsigned bitCount) {
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}
