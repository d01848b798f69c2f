#include "bmp_reader.h"

#include "rle.h"
#include "file.h"
#include "memory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace {

struct InfoBlockDeleter {
    void operator()(BITMAPINFO* block) const { FreeBmpInfo(block); }
};
using InfoBlock = std::unique_ptr<BITMAPINFO, InfoBlockDeleter>;

struct LogPaletteDeleter {
    void operator()(LOGPALETTE* palette) const { ::operator delete(palette); }
};

// What a bit count implies: its colour table length (0 when it has none) and
// the size of the header block that holds the info header and that table.
struct PixelFormat {
    std::size_t colorCount;
    std::size_t blockSize;
};

std::optional<PixelFormat> FormatOf(WORD bitCount) {
    if (!IsBmpBitCount(bitCount)) return std::nullopt;
    if (bitCount > 8) return PixelFormat{0, sizeof(BITMAPINFO)};
    const std::size_t colors = std::size_t{1} << bitCount;
    return PixelFormat{colors, sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD)};
}

// The Windows info header and its later extensions (V2, V3, V4, V5). All of
// them begin with the 40 bytes of BITMAPINFOHEADER, which is all we use.
bool IsAcceptedHeaderSize(DWORD size) {
    switch (size) {
    case kBmpInfoHeaderSize: case kBmpV2HeaderSize: case kBmpV3HeaderSize: case kBmpV4HeaderSize:
    case kBmpV5HeaderSize:
        return true;
    default: return false;
    }
}

bool ReadExactly(platform::ReadOnlyFile& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    return file.Read(buffer, count, got) && got == count;
}

std::uint64_t BytesAfter(std::uint64_t fileSize, std::uint64_t offset) {
    return fileSize > offset ? fileSize - offset : 0;
}

std::uint64_t ImageSize(const BITMAPINFOHEADER& header) {
    const std::uint64_t rowSize = DibRowSize(header.biWidth, header.biBitCount);
    const auto rows = static_cast<std::uint64_t>(BmpRowCount(header));
    // A product that does not fit is far beyond what a DIB section takes, so
    // any value past the limit serves.
    if (rows != 0 && rowSize > std::numeric_limits<std::uint64_t>::max() / rows) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return rowSize * rows;
}

// The longest stream that draws every pixel of the picture: each pixel a run
// of its own (two bytes), a jump to the next row (four) and the end of the
// bitmap. Beyond it only escapes that move nothing could follow, and a file
// of any length would otherwise be read into memory whole.
std::uint64_t LongestRleStream(const BITMAPINFOHEADER& header) {
    constexpr std::uint64_t kRunBytes = 2, kRowJumpBytes = 4, kEndBytes = 2;
    const std::uint64_t width = header.biWidth > 0 ? static_cast<std::uint64_t>(header.biWidth) : 0;
    const auto rows = static_cast<std::uint64_t>(BmpRowCount(header));
    // Width and rows are below 2^31: the product stays below 2^64.
    return (width * kRunBytes + kRowJumpBytes) * rows + kEndBytes;
}

HPALETTE MakePalette(BITMAPINFO& info, std::size_t colorCount) {
    const std::size_t bytes =
        offsetof(LOGPALETTE, palPalEntry) + colorCount * sizeof(PALETTEENTRY);
    std::unique_ptr<LOGPALETTE, LogPaletteDeleter> logPalette(new (::operator new(bytes))
                                                                  LOGPALETTE{});
    logPalette->palVersion = kPaletteVersion;
    logPalette->palNumEntries = static_cast<WORD>(colorCount);
    for (std::size_t i = 0; i < colorCount; ++i) {
        RGBQUAD& color = info.bmiColors[i];
        logPalette->palPalEntry[i] = {color.rgbRed, color.rgbGreen, color.rgbBlue, PC_RESERVED};
        color.rgbReserved = 0;
    }
    return CreatePalette(logPalette.get());
}

}  // namespace

int ReadBmpFile(const char* fileName, BITMAPINFO** infoOut, void** bitsOut, HBITMAP* bitmapOut,
                HPALETTE* paletteOut) {
    return ReadBmpFile(fileName, infoOut, bitsOut, bitmapOut, paletteOut, BmpAdmission());
}

int ReadBmpFile(const char* fileName, BITMAPINFO** infoOut, void** bitsOut, HBITMAP* bitmapOut,
                HPALETTE* paletteOut, const BmpAdmission& admit) {
    errno = 0;
    if (!platform::PathExists(fileName)) return kBmpNotFound;
    std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(fileName);
    if (!file) return kBmpCannotOpen;
    return ReadBmpFile(*file, infoOut, bitsOut, bitmapOut, paletteOut, admit);
}

int ReadBmpFile(platform::ReadOnlyFile& file, BITMAPINFO** infoOut, void** bitsOut,
                HBITMAP* bitmapOut, HPALETTE* paletteOut, const BmpAdmission& admit) {
    BITMAPFILEHEADER fileHeader{};
    std::size_t got = 0;
    if (!file.Seek(0) || !file.Read(&fileHeader, sizeof fileHeader, got)) return kBmpReadFailed;
    if (got < sizeof fileHeader || fileHeader.bfType != kBmpSignature) return kBmpNotBmp;

    BITMAPINFOHEADER header{};
    if (!ReadExactly(file, &header, sizeof header)) return kBmpReadFailed;

    // Refused before anything is allocated: a bit count without a header block
    // size, and headers whose first 40 bytes are not a BITMAPINFOHEADER (the
    // 12-byte core header, OS/2 2.x, unknown sizes).
    const std::optional<PixelFormat> format = FormatOf(header.biBitCount);
    if (!format || !IsAcceptedHeaderSize(header.biSize)) return kBmpUnsupported;
    if (admit && !admit(header)) return kBmpTooLarge;

    InfoBlock info(static_cast<BITMAPINFO*>(::operator new(format->blockSize)));
    std::memcpy(&info->bmiHeader, &header, sizeof header);
    BITMAPINFOHEADER& block = info->bmiHeader;
    block.biSize = sizeof(BITMAPINFOHEADER);  // the block holds no more than that

    const std::uint64_t imageSize = ImageSize(header);
    block.biSizeImage = static_cast<DWORD>(
        std::min<std::uint64_t>(imageSize, std::numeric_limits<DWORD>::max()));
    // The compressed stream never needs more than the file holds, whatever
    // biSizeImage claims.
    const std::uint64_t fileSize = file.Size();
    const std::uint64_t bytesAfterOffset = BytesAfter(fileSize, fileHeader.bfOffBits);
    const std::uint64_t dataSize = std::min(
        {header.biSizeImage != 0 ? std::uint64_t{header.biSizeImage} : bytesAfterOffset, bytesAfterOffset,
         LongestRleStream(header)});

    platform::GdiPtr<Palette> palette;
    if (format->colorCount > 0) {
        // More entries than the block holds would have them read from beyond it.
        if (block.biClrUsed == 0 || block.biClrUsed > format->colorCount) {
            block.biClrUsed = static_cast<DWORD>(format->colorCount);
        }
        const std::size_t tableBytes = format->colorCount * sizeof(RGBQUAD);
        std::memset(info->bmiColors, 0, tableBytes);
        if (!file.Seek(std::uint64_t{sizeof(BITMAPFILEHEADER)} + header.biSize) ||
            !ReadExactly(file, info->bmiColors, tableBytes)) {
            return kBmpReadFailed;
        }
        if (paletteOut != nullptr) {
            palette.reset(MakePalette(*info, format->colorCount));
            if (!palette) return kBmpPaletteFailed;
        }
    } else {
        block.biClrUsed = 0;  // the block holds no colour table
    }

    block.biCompression = BI_RGB;
    void* bits = nullptr;
    platform::GdiPtr<DibSection> bitmap(CreateDIBSection(info.get(), DIB_RGB_COLORS, &bits));
    if (!bitmap) return kBmpDibFailed;

    switch (header.biCompression) {
    case BI_RGB:
        if (!file.Seek(fileHeader.bfOffBits) || !ReadExactly(file, bits, bitmap->imageSize)) {
            return kBmpReadFailed;
        }
        break;
    case BI_RLE8:
    case BI_RLE4: {
        // Run-length pictures are bottom-up by definition; decoding one into a
        // top-down section would turn it upside down.
        if (header.biHeight < 0) return kBmpUnsupported;
        platform::FixedBlock data = platform::FixedBlock::Allocate(dataSize);
        platform::FixedBlock image = platform::FixedBlock::AllocateZeroed(bitmap->imageSize);
        if (!data || !image) return kBmpDibFailed;
        std::size_t delivered = 0;
        if (!file.Seek(fileHeader.bfOffBits) || !file.Read(data.data(), data.size(), delivered)) {
            return kBmpReadFailed;
        }
        const std::span<const BYTE> stream(data.data(), delivered);
        const std::span<BYTE> pixels(image.data(), image.size());
        if (header.biCompression == BI_RLE8) {
            DecodeRle8(stream, pixels, bitmap->rowSize);
        } else {
            DecodeRle4(stream, pixels, bitmap->rowSize);
        }
        std::memcpy(bits, image.data(), image.size());
        break;
    }
    default:
        return kBmpUnsupported;
    }

    *infoOut = info.release();
    *bitsOut = bits;
    *bitmapOut = bitmap.release();
    if (paletteOut != nullptr) *paletteOut = palette.release();
    return kBmpOk;
}

void FreeBmpInfo(BITMAPINFO* info) { ::operator delete(info); }

// In the body: the out-parameters are initialised before the call.
BmpReadResult::BmpReadResult(const std::string& path, bool wantPalette, const BmpAdmission& admit) {
    code = ReadBmpFile(path.c_str(), &info, &bits, &bitmap, wantPalette ? &palette : nullptr, admit);
}

BmpReadResult::~BmpReadResult() {
    FreeBmpInfo(info);
    DeleteObject(bitmap);
    DeleteObject(palette);
}

const char* BmpErrorText(int code) {
    switch (code) {
    case kBmpOk: return "no error";
    case kBmpNotFound: return "file not found";
    case kBmpCannotOpen: return "file cannot be opened for reading";
    case kBmpReadFailed: return "file cannot be read";
    case kBmpNotBmp: return "not a BMP file";
    case kBmpPaletteFailed: return "palette cannot be created";
    case kBmpDibFailed: return "bitmap cannot be created";
    case kBmpUnsupported: return "unsupported BMP format";
    case kBmpTooLarge: return "picture does not fit in memory";
    default: return "unknown error";
    }
}
