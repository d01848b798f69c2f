// Feeds arbitrary files to the PNG and SVG dial loader, as a file of each
// kind (through the walk of a PNG's chunks, the scan of an SVG drawing and
// the measure of its drawing cost), and every picture it accepts to the
// outline builders and to drawing at another device size.
#include "AlphaPicture.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile(const char* suffix) {
    std::string pattern = std::string("/tmp/velmorin-fuzz-alpha-XXXXXX") + suffix;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
    if (fd < 0) std::abort();
    ::close(fd);
    return pattern;
}

const std::string& PngPath() {
    static const std::string path = ScratchFile(".png");
    return path;
}
const std::string& SvgPath() {
    static const std::string path = ScratchFile(".svg");
    return path;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
}

void Exercise(const std::string& path) {
    std::string reason;
    const std::unique_ptr<AlphaPicture> picture = AlphaPicture::Load(path, 2, reason);
    if (!picture) return;
    DeleteObject(CreateRegionFromAlpha(picture->Image(), kOutlineAlpha));
    (void)OpaqueInsideOutline(picture->Image(), 0xFFFFFFFF);
    (void)picture->AtDeviceSize(picture->Size() * 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    std::atexit([] {
        ::unlink(PngPath().c_str());
        ::unlink(SvgPath().c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As a PNG when it has the signature (the loader tells them apart by it),
    // and always as an SVG by the name.
    Write(PngPath(), data, size);
    Exercise(PngPath());
    Write(SvgPath(), data, size);
    Exercise(SvgPath());
    return 0;
}
