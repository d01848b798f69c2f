// Feeds arbitrary files to the walk of a PNG file's chunks: the copy without
// text and the search for compressed text, which see every file's bytes
// before Qt's reader does. The copy must still be a walk of whole chunks.
#include "png_chunks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> clean = imaging::PngWithoutText(data, size);
    if (clean.size() > size) std::abort();
    // Nothing is left for the reader to inflate.
    if (imaging::PngHasCompressedText(clean.data(), clean.size())) std::abort();
    // Nor a length for it to trust beyond the end.
    if (imaging::PngIsCutShort(clean.data(), clean.size())) std::abort();
    (void)imaging::PngHasCompressedText(data, size);
    return 0;
}
