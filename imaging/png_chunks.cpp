#include "png_chunks.h"

#include <cstdint>
#include <cstring>

namespace imaging {
namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Length and type before the data, the CRC after it.
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kChunkOverhead = kChunkHead + 4;

struct Chunk {
    std::size_t offset;  // of its length field
    std::size_t length;  // of its data
    char type[4];
};

bool IsType(const Chunk& chunk, const char* type) { return std::memcmp(chunk.type, type, 4) == 0; }

// Calls `visit` with each whole chunk from the signature on and returns the
// offset where the walk stopped: the end of IEND, or the first chunk that
// runs past the end of the file.
template <typename Visit>
std::size_t WalkChunks(const unsigned char* data, std::size_t size, Visit visit) {
    std::size_t at = sizeof kSignature;
    while (size - at >= kChunkOverhead) {
        const std::uint32_t length = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                     std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        if (length > size - at - kChunkOverhead) break;
        Chunk chunk{at, length, {}};
        std::memcpy(chunk.type, data + at + 4, 4);
        visit(chunk);
        at += kChunkOverhead + length;
        if (IsType(chunk, "IEND")) break;
    }
    return at;
}

bool IsText(const Chunk& chunk) { return IsType(chunk, "tEXt") || IsType(chunk, "zTXt") || IsType(chunk, "iTXt"); }

}  // namespace

bool HasPngSignature(const unsigned char* data, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

std::vector<unsigned char> PngWithoutText(const unsigned char* data, std::size_t size) {
    if (!HasPngSignature(data, size)) return {data, data + size};
    std::vector<unsigned char> out(data, data + sizeof kSignature);
    out.reserve(size);
    // Nothing after the last whole chunk is kept: libpng takes a chunk's
    // length on trust and allocates it whole before it reads a byte, so a
    // length past the end of a 60-byte file would cost two gigabytes. A file
    // cut short is refused by the decoder all the same.
    WalkChunks(data, size, [&](const Chunk& chunk) {
        if (!IsText(chunk))
            out.insert(out.end(), data + chunk.offset, data + chunk.offset + kChunkOverhead + chunk.length);
    });
    return out;
}

bool PngIsCutShort(const unsigned char* data, std::size_t size) {
    if (!HasPngSignature(data, size)) return false;
    bool ended = false;
    const std::size_t end = WalkChunks(data, size, [&](const Chunk& chunk) { ended = IsType(chunk, "IEND"); });
    return !ended && end != size;
}

bool PngHasCompressedText(const unsigned char* data, std::size_t size) {
    if (!HasPngSignature(data, size)) return false;
    bool compressed = false;
    WalkChunks(data, size, [&](const Chunk& chunk) {
        if (IsType(chunk, "zTXt")) compressed = true;
        if (!IsType(chunk, "iTXt")) return;
        // keyword, a zero byte, then the compression flag
        const unsigned char* text = data + chunk.offset + kChunkHead;
        const void* zero = std::memchr(text, 0, chunk.length);
        if (zero == nullptr) return;
        const std::size_t flag = static_cast<const unsigned char*>(zero) - text + 1;
        if (flag < chunk.length && text[flag] != 0) compressed = true;
    });
    return compressed;
}

}  // namespace imaging
