#include "version_resource.h"

#include "elf_section.h"
#include "file.h"
#include "little_endian.h"
#include "version_block.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kMaxBlockBytes = 0xFFFF;

// The UTF-8 forms of the text values follow the block in the caller's buffer,
// as the system keeps its 8-bit conversions there: a header, one entry per
// text node, then the zero-terminated strings.
constexpr std::uint32_t kConversionMagic = 0x38554C56;  // "VLU8"
constexpr std::size_t kConversionHeaderSize = 12;      // magic, entry count, bytes in use
constexpr std::size_t kConversionEntrySize = 12;       // node offset, text offset, text bytes

// The buffer's offsets and counts stay far below 2^32: the block is at most
// 64 KiB and its conversions a few times that.
void StoreField(std::uint8_t* p, std::size_t v) { le::Store32(p, static_cast<std::uint32_t>(v)); }

// Lays the block and its conversions out into buffer, or with an empty buffer
// only measures. Returns the bytes needed.
std::size_t LayOut(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer) {
    const std::vector<VersionText> texts = VersionTexts(block);
    const std::size_t headerAt = AlignVersionOffset(block.size());
    const std::size_t firstText = headerAt + kConversionHeaderSize + texts.size() * kConversionEntrySize;
    std::size_t total = firstText;
    for (const VersionText& c : texts) total += c.text.size() + 1;
    if (buffer.size() < total) return total;

    std::uint8_t* out = buffer.data();
    std::memcpy(out, block.data(), block.size());
    std::memset(out + block.size(), 0, headerAt - block.size());
    StoreField(out + headerAt, kConversionMagic);
    StoreField(out + headerAt + 4, texts.size());
    StoreField(out + headerAt + 8, total);
    std::size_t entryAt = headerAt + kConversionHeaderSize;
    std::size_t textAt = firstText;
    for (const VersionText& c : texts) {
        StoreField(out + entryAt, c.nodeStart);
        StoreField(out + entryAt + 4, textAt);
        StoreField(out + entryAt + 8, c.text.size() + 1);
        entryAt += kConversionEntrySize;
        std::memcpy(out + textAt, c.text.data(), c.text.size());
        out[textAt + c.text.size()] = 0;
        textAt += c.text.size() + 1;
    }
    return total;
}

// A text value's UTF-8 form in a laid-out buffer, checked against the buffer.
std::optional<std::span<const std::uint8_t>> ConvertedText(std::span<const std::uint8_t> buffer,
                                                           std::size_t blockSize, std::size_t nodeStart) {
    const std::size_t headerAt = AlignVersionOffset(blockSize);
    if (headerAt > buffer.size() || buffer.size() - headerAt < kConversionHeaderSize) return std::nullopt;
    const std::uint8_t* header = buffer.data() + headerAt;
    if (le::Load32(header) != kConversionMagic) return std::nullopt;
    const std::size_t count = le::Load32(header + 4);
    const std::size_t entriesAt = headerAt + kConversionHeaderSize;
    if (count > (buffer.size() - entriesAt) / kConversionEntrySize) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = buffer.data() + entriesAt + i * kConversionEntrySize;
        if (le::Load32(entry) != nodeStart) continue;
        const std::size_t at = le::Load32(entry + 4);
        const std::size_t size = le::Load32(entry + 8);
        if (size == 0 || at > buffer.size() || size > buffer.size() - at || buffer[at + size - 1] != 0) {
            return std::nullopt;
        }
        return buffer.subspan(at, size);
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Query(std::span<const std::uint8_t> buffer, std::string_view path) {
    const auto block = VersionBlockAtStart(buffer);
    if (!block) return std::nullopt;
    const auto node = FindVersionNode(*block, path);
    if (!node) return std::nullopt;
    if (node->type == kVersionTypeText) return ConvertedText(buffer, block->size(), node->start);
    return buffer.subspan(node->valueStart, node->valueEnd - node->valueStart);
}

// The section finder reads at offsets; each read here seeks first, so the
// file's position is no one else's concern.
class FileSource final : public ByteSource {
public:
    explicit FileSource(ReadOnlyFile file) : file_(std::move(file)), size_(file_.Size()) {}

    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        std::size_t got = 0;
        return file_.Seek(offset) && file_.Read(buffer, count, got) && got == count;
    }

private:
    mutable ReadOnlyFile file_;
    std::uint64_t size_;
};

std::optional<std::vector<std::uint8_t>> LoadBlock(const ByteSource& source) {
    const auto place = FindElfSection(source, kVersionSectionName);
    if (!place) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(place->size, kMaxBlockBytes)));
    if (!source.ReadAt(place->offset, bytes.data(), bytes.size())) return std::nullopt;
    const auto block = VersionBlockAtStart(bytes);
    if (!block) return std::nullopt;
    bytes.resize(block->size());
    return bytes;
}

std::optional<std::vector<std::uint8_t>> LoadBlock(const char* fileName) {
    auto file = ReadOnlyFile::Open(fileName);
    if (!file) return std::nullopt;
    return LoadBlock(FileSource(std::move(*file)));
}

}  // namespace

std::size_t VersionBufferSize(std::span<const std::uint8_t> block) {
    const auto sound = VersionBlockAtStart(block);
    return sound ? LayOut(*sound, {}) : 0;
}

bool FillVersionBuffer(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer) {
    const auto sound = VersionBlockAtStart(block);
    if (!sound) return false;
    const std::size_t needed = LayOut(*sound, {});
    if (buffer.size() < needed) return false;
    LayOut(*sound, buffer.first(needed));
    return true;
}

std::optional<std::span<const std::uint8_t>> VersionBlockInImage(std::span<const std::uint8_t> image) {
    MemorySource source(image);
    const auto place = FindElfSection(source, kVersionSectionName);
    if (!place) return std::nullopt;
    const auto bytes = image.subspan(static_cast<std::size_t>(place->offset),
                                     static_cast<std::size_t>(std::min<std::uint64_t>(place->size, kMaxBlockBytes)));
    return VersionBlockAtStart(bytes);
}

}  // namespace platform

DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle) {
    if (handle != nullptr) *handle = 0;
    const auto block = platform::LoadBlock(fileName);
    return block ? static_cast<DWORD>(platform::VersionBufferSize(*block)) : 0;
}

int GetFileVersionInfoA(const char* fileName, DWORD /*handle*/, DWORD len, void* data) {
    if (data == nullptr) return 0;
    const auto block = platform::LoadBlock(fileName);
    return block && platform::FillVersionBuffer(*block, {static_cast<std::uint8_t*>(data), len}) ? 1 : 0;
}

int VerQueryValueA(const void* block, const char* subBlock, void** value, unsigned* len) {
    if (block == nullptr || subBlock == nullptr || value == nullptr) return 0;
    // The buffer came from GetFileVersionInfoA, so its own records give its
    // extent: the root's wLength, then the conversion header's byte count.
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::size_t blockSize = platform::le::Load16(bytes);
    const std::size_t headerAt = platform::AlignVersionOffset(blockSize);
    std::size_t extent = blockSize;
    if (platform::le::Load32(bytes + headerAt) == platform::kConversionMagic) {
        extent = platform::le::Load32(bytes + headerAt + 8);
    }
    const auto found = platform::Query({bytes, extent}, subBlock);
    if (!found) return 0;
    *value = const_cast<std::uint8_t*>(found->data());
    if (len != nullptr) *len = static_cast<unsigned>(found->size());
    return 1;
}
