#include "version_resource.h"

#include "elf_section.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kNodeHeaderSize = 6;         // wLength, wValueLength, wType
constexpr std::size_t kSmallestNode = kNodeHeaderSize + 2;  // and an empty key's terminator
constexpr std::uint16_t kTypeText = 1;
constexpr std::size_t kMaxBlockBytes = 0xFFFF;

// The UTF-8 forms of the text values follow the block in the caller's buffer,
// as the system keeps its 8-bit conversions there: a header, one entry per
// text node, then the zero-terminated strings.
constexpr std::uint32_t kConversionMagic = 0x38554C56;  // "VLU8"
constexpr std::size_t kConversionHeaderSize = 12;      // magic, entry count, bytes in use
constexpr std::size_t kConversionEntrySize = 12;       // node offset, text offset, text bytes

std::size_t Align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

void Put32(std::uint8_t* p, std::size_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// One node, every part clamped to the node, the node to its parent.
struct NodeView {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t type = 0;
    std::size_t keyStart = 0;
    std::size_t keyEnd = 0;  // at the terminator
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    std::size_t childrenStart = 0;
};

// Nullopt when the header does not fit, wLength is too small to hold a key or
// runs past the parent, or the key has no terminator inside the node.
std::optional<NodeView> ReadNode(std::span<const std::uint8_t> block, std::size_t start, std::size_t limit) {
    if (start > limit || limit - start < kNodeHeaderSize) return std::nullopt;
    const std::uint8_t* p = block.data() + start;
    const std::size_t length = Get16(p);
    if (length < kSmallestNode || length > limit - start) return std::nullopt;
    NodeView n;
    n.start = start;
    n.end = start + length;
    n.type = Get16(p + 4);
    n.keyStart = start + kNodeHeaderSize;
    std::size_t at = n.keyStart;
    while (at + 2 <= n.end && Get16(block.data() + at) != 0) at += 2;
    if (at + 2 > n.end) return std::nullopt;
    n.keyEnd = at;
    // Some producers count a string's wValueLength in bytes; the clamp keeps
    // such values inside their node, and the text ends at its terminator.
    const std::size_t declared = n.type == kTypeText ? std::size_t{Get16(p + 2)} * 2 : Get16(p + 2);
    n.valueStart = std::min(Align4(at + 2), n.end);
    n.valueEnd = std::min(n.valueStart + declared, n.end);
    n.childrenStart = std::min(Align4(n.valueStart + declared), n.end);
    return n;
}

// Calls visit(child) for each child in order until it returns false. A child
// that does not parse ends the list: its length cannot be trusted to find the
// next one. Every step advances by at least kSmallestNode bytes.
template <class Visit>
void ForEachChild(std::span<const std::uint8_t> block, const NodeView& parent, Visit&& visit) {
    std::size_t at = Align4(parent.childrenStart);
    while (at < parent.end) {
        const auto child = ReadNode(block, at, parent.end);
        if (!child || !visit(*child)) return;
        at = Align4(child->end);
    }
}

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16LE up to the first zero unit or the end; a lone odd byte is dropped.
std::string Utf16ToUtf8(std::span<const std::uint8_t> block, std::size_t from, std::size_t to) {
    std::string out;
    std::size_t at = from;
    while (at + 2 <= to) {
        const char16_t unit = Get16(block.data() + at);
        at += 2;
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 <= to) {
            const char16_t next = Get16(block.data() + at);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                at += 2;
                AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{next} - 0xDC00));
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : char32_t{unit});
    }
    return out;
}

bool KeyMatches(std::span<const std::uint8_t> block, const NodeView& node, std::string_view wanted) {
    const std::string key = Utf16ToUtf8(block, node.keyStart, node.keyEnd);
    if (key.size() != wanted.size()) return false;
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (fold(key[i]) != fold(wanted[i])) return false;
    }
    return true;
}

// The root of a block whose bytes are exactly its wLength.
std::optional<NodeView> Root(std::span<const std::uint8_t> block) {
    if (block.size() < kNodeHeaderSize || Get16(block.data()) != block.size()) return std::nullopt;
    return ReadNode(block, 0, block.size());
}

// The block at the start of bytes, trimmed to its root's wLength.
std::optional<std::span<const std::uint8_t>> BlockAtStart(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kNodeHeaderSize) return std::nullopt;
    const std::size_t length = Get16(bytes.data());
    if (length > bytes.size()) return std::nullopt;
    const auto block = bytes.first(length);
    if (!Root(block)) return std::nullopt;
    return block;
}

std::optional<NodeView> FindNode(std::span<const std::uint8_t> block, std::string_view path) {
    auto node = Root(block);
    std::size_t depth = 0;
    while (node && !path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty()) continue;
        if (++depth > kMaxVersionPathDepth) return std::nullopt;
        std::optional<NodeView> found;
        ForEachChild(block, *node, [&](const NodeView& child) {
            if (KeyMatches(block, child, part)) found = child;
            return !found;
        });
        node = found;
    }
    return node;
}

struct Conversion {
    std::size_t nodeStart;
    std::string text;
};

void CollectTexts(std::span<const std::uint8_t> block, const NodeView& node, std::size_t depth,
                  std::vector<Conversion>& out) {
    if (node.type == kTypeText) out.push_back({node.start, Utf16ToUtf8(block, node.valueStart, node.valueEnd)});
    if (depth == kMaxVersionPathDepth) return;
    ForEachChild(block, node, [&](const NodeView& child) {
        CollectTexts(block, child, depth + 1, out);
        return true;
    });
}

// Lays the block and its conversions out into buffer, or with an empty buffer
// only measures. Returns the bytes needed.
std::size_t LayOut(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer) {
    std::vector<Conversion> texts;
    CollectTexts(block, *Root(block), 0, texts);
    const std::size_t headerAt = Align4(block.size());
    const std::size_t firstText = headerAt + kConversionHeaderSize + texts.size() * kConversionEntrySize;
    std::size_t total = firstText;
    for (const Conversion& c : texts) total += c.text.size() + 1;
    if (buffer.size() < total) return total;

    std::uint8_t* out = buffer.data();
    std::memcpy(out, block.data(), block.size());
    std::memset(out + block.size(), 0, headerAt - block.size());
    Put32(out + headerAt, kConversionMagic);
    Put32(out + headerAt + 4, texts.size());
    Put32(out + headerAt + 8, total);
    std::size_t entryAt = headerAt + kConversionHeaderSize;
    std::size_t textAt = firstText;
    for (const Conversion& c : texts) {
        Put32(out + entryAt, c.nodeStart);
        Put32(out + entryAt + 4, textAt);
        Put32(out + entryAt + 8, c.text.size() + 1);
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
    const std::size_t headerAt = Align4(blockSize);
    if (headerAt > buffer.size() || buffer.size() - headerAt < kConversionHeaderSize) return std::nullopt;
    const std::uint8_t* header = buffer.data() + headerAt;
    if (Get32(header) != kConversionMagic) return std::nullopt;
    const std::size_t count = Get32(header + 4);
    const std::size_t entriesAt = headerAt + kConversionHeaderSize;
    if (count > (buffer.size() - entriesAt) / kConversionEntrySize) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = buffer.data() + entriesAt + i * kConversionEntrySize;
        if (Get32(entry) != nodeStart) continue;
        const std::size_t at = Get32(entry + 4);
        const std::size_t size = Get32(entry + 8);
        if (size == 0 || at > buffer.size() || size > buffer.size() - at || buffer[at + size - 1] != 0) {
            return std::nullopt;
        }
        return buffer.subspan(at, size);
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Query(std::span<const std::uint8_t> buffer, std::string_view path) {
    const auto block = BlockAtStart(buffer);
    if (!block) return std::nullopt;
    const auto node = FindNode(*block, path);
    if (!node) return std::nullopt;
    if (node->type == kTypeText) return ConvertedText(buffer, block->size(), node->start);
    return buffer.subspan(node->valueStart, node->valueEnd - node->valueStart);
}

// A regular file read with pread; folders, devices and FIFOs are refused
// (O_NONBLOCK so that opening a FIFO cannot hang).
class FileSource final : public ByteSource {
public:
    explicit FileSource(const char* name) {
        fd_ = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            size_ = static_cast<std::uint64_t>(info.st_size);
            regular_ = true;
        }
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool usable() const { return regular_; }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        auto* to = static_cast<char*>(buffer);
        while (count > 0) {
            const ssize_t got = ::pread(fd_, to, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            to += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool regular_ = false;
};

std::optional<std::vector<std::uint8_t>> LoadBlock(const ByteSource& source) {
    const auto place = FindElfSection(source, kVersionSectionName);
    if (!place) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(place->size, kMaxBlockBytes)));
    if (!source.ReadAt(place->offset, bytes.data(), bytes.size())) return std::nullopt;
    const auto block = BlockAtStart(bytes);
    if (!block) return std::nullopt;
    bytes.resize(block->size());
    return bytes;
}

std::optional<std::vector<std::uint8_t>> LoadBlock(const char* fileName) {
    if (fileName == nullptr) return std::nullopt;
    FileSource file(fileName);
    if (!file.usable()) return std::nullopt;
    return LoadBlock(file);
}

}  // namespace

std::size_t VersionBufferSize(std::span<const std::uint8_t> block) {
    const auto sound = BlockAtStart(block);
    return sound ? LayOut(*sound, {}) : 0;
}

bool FillVersionBuffer(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer) {
    const auto sound = BlockAtStart(block);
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
    return BlockAtStart(bytes);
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
    const std::size_t blockSize = platform::Get16(bytes);
    const std::size_t headerAt = platform::Align4(blockSize);
    std::size_t extent = blockSize;
    if (platform::Get32(bytes + headerAt) == platform::kConversionMagic) extent = platform::Get32(bytes + headerAt + 8);
    const auto found = platform::Query({bytes, extent}, subBlock);
    if (!found) return 0;
    *value = const_cast<std::uint8_t*>(found->data());
    if (len != nullptr) *len = static_cast<unsigned>(found->size());
    return 1;
}
