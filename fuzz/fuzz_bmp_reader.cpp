// Feeds arbitrary files to the BMP reader as the clock reads a dial (one open
// file, its headers put to the face's memory budget), and every picture it
// accepts to the pixel lookup, the copy and the region builder.
#include "FaceMemory.h"
#include "bmp_reader.h"
#include "dib_pixels.h"
#include "memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The reader takes a file name, so each input goes through one scratch file.
const std::string& ScratchPath() {
    static const std::string path = [] {
        std::string pattern = "/tmp/velmorin-fuzz-bmp-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(ScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    const BmpReadResult picture(path, true, [](const BITMAPINFOHEADER& claimed) {
        return ScaleWithinBudget(claimed.biWidth, claimed.biHeight, claimed.biBitCount, 1, 100) != 0;
    });
    if (picture.code != kBmpOk) return 0;
    const BITMAPINFO* info = picture.info;
    const void* bits = picture.bits;

    const int width = info->bmiHeader.biWidth;
    const int height = static_cast<int>(BmpRowCount(info->bmiHeader));  // a DIB section's, within int
    // The corners and just outside them.
    for (int y : {-1, 0, height - 1, height})
        for (int x : {-1, 0, width - 1, width}) (void)GetDibPixel(info, bits, x, y);

    // Keep the region builder to pictures it can finish quickly.
    if (static_cast<long long>(width) * height <= 512 * 512) {
        const int transparent = GetDibPixel(info, bits, 0, 0);
        if (HRGN region = CreateRegionFromDib(info, bits, transparent)) DeleteObject(region);
    }
    unsigned char* copy = nullptr;
    if (CopyDibBits(info, bits, &copy)) platform::FreeFixedBlock(copy);
    return 0;
}
