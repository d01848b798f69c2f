/*
 * Assembles BMP files in memory and puts them on disk for the reader to open. MakeBmp gives a
 * consistent picture, a test then changes single fields or parts, and Bytes() lays the parts out
 * in file order, deriving size and offset unless the test set them. TempDir::Write takes the
 * finished bytes and returns the path to read.
 */
#include "bmp_builder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bmptest {
namespace {

// Copies the object as it lies in memory, so T must already have the file's layout: packed,
// without padding, in little-endian order.
template <class T>
void Append(std::vector<BYTE>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// An explicit headerTail wins over biSize. Otherwise a biSize of 124 gives 84 bytes, and one of 12
// gives 0 instead of wrapping below zero.
std::size_t HeaderTailSize(const BmpBuilder& bmp) {
    if (!bmp.headerTail.empty()) return bmp.headerTail.size();
    return bmp.info.biSize > sizeof(BITMAPINFOHEADER) ? bmp.info.biSize - sizeof(BITMAPINFOHEADER)
                                                      : 0;
}

}  // namespace

std::size_t BmpBuilder::PixelOffset() const {
    return sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + HeaderTailSize(*this) +
           colors.size() * sizeof(RGBQUAD) + gap.size();
}

std::vector<BYTE> BmpBuilder::Bytes() const {
    BITMAPFILEHEADER header = file;
    const std::size_t total = PixelOffset() + pixels.size();
    header.bfSize = fileSize.value_or(static_cast<DWORD>(total));
    header.bfOffBits = offBits.value_or(static_cast<DWORD>(PixelOffset()));

    std::vector<BYTE> out;
    out.reserve(total);
    Append(out, header);
    Append(out, info);
    if (!headerTail.empty()) {
        out.insert(out.end(), headerTail.begin(), headerTail.end());
    } else {
        out.resize(out.size() + HeaderTailSize(*this), 0);
    }
    for (const RGBQUAD& color : colors) Append(out, color);
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    // Cutting comes last, so bfSize and bfOffBits still describe the whole file. A cutAt past the
    // end changes nothing.
    if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
    return out;
}

// Rounds the row's bits up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 units, 12 bytes.
std::size_t RowBytes(int width, int bitCount) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

BmpBuilder MakeBmp(int width, int height, WORD bitCount) {
    BmpBuilder bmp;
    bmp.info.biSize = sizeof(BITMAPINFOHEADER);
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    bmp.info.biPlanes = 1;
    bmp.info.biBitCount = bitCount;
    bmp.info.biCompression = BI_RGB;
    if (bitCount <= 8) {
        for (int i = 0; i < (1 << bitCount); ++i) {
            bmp.colors.push_back({static_cast<BYTE>(i), static_cast<BYTE>(2 * i),
                                  static_cast<BYTE>(3 * i), static_cast<BYTE>(0x80 | i)});
        }
    }
    const auto rows = static_cast<std::size_t>(BmpRowCount(bmp.info));
    bmp.pixels.resize(RowBytes(width, bitCount) * rows);
    for (std::size_t i = 0; i < bmp.pixels.size(); ++i) bmp.pixels[i] = static_cast<BYTE>(i + 1);
    return bmp;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmorin-bmp-XXXXXX").string();
    // mkdtemp writes the real folder name over the X's in pattern, which is why path_ is set only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps remove_all from throwing on a file system error inside the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::vector<BYTE>& bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace bmptest
