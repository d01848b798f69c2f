#include "version_block.h"

#include "little_endian.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kNodeHeaderSize = 6;                  // wLength, wValueLength, wType
constexpr std::size_t kSmallestNode = kNodeHeaderSize + 2;  // and an empty key's terminator

// Nullopt when the header does not fit, wLength is too small to hold a key or
// runs past the parent, or the key has no terminator inside the node.
std::optional<VersionNode> ReadNode(std::span<const std::uint8_t> block, std::size_t start, std::size_t limit) {
    if (start > limit || limit - start < kNodeHeaderSize) return std::nullopt;
    const std::uint8_t* p = block.data() + start;
    const std::size_t length = le::Load16(p);
    if (length < kSmallestNode || length > limit - start) return std::nullopt;
    VersionNode n;
    n.start = start;
    n.end = start + length;
    n.type = le::Load16(p + 4);
    n.keyStart = start + kNodeHeaderSize;
    std::size_t at = n.keyStart;
    while (at + 2 <= n.end && le::Load16(block.data() + at) != 0) at += 2;
    if (at + 2 > n.end) return std::nullopt;
    n.keyEnd = at;
    // Some producers count a string's wValueLength in bytes; the clamp keeps
    // such values inside their node, and the text ends at its terminator.
    const std::size_t declared =
        n.type == kVersionTypeText ? std::size_t{le::Load16(p + 2)} * 2 : le::Load16(p + 2);
    n.valueStart = std::min(AlignVersionOffset(at + 2), n.end);
    n.valueEnd = std::min(n.valueStart + declared, n.end);
    n.childrenStart = std::min(AlignVersionOffset(n.valueStart + declared), n.end);
    return n;
}

// Calls visit(child) for each child in order until it returns false. A child
// that does not parse ends the list: its length cannot be trusted to find the
// next one. Every step advances by at least kSmallestNode bytes.
template <class Visit>
void ForEachChild(std::span<const std::uint8_t> block, const VersionNode& parent, Visit&& visit) {
    std::size_t at = AlignVersionOffset(parent.childrenStart);
    while (at < parent.end) {
        const auto child = ReadNode(block, at, parent.end);
        if (!child || !visit(*child)) return;
        at = AlignVersionOffset(child->end);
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
        const char16_t unit = le::Load16(block.data() + at);
        at += 2;
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 <= to) {
            const char16_t next = le::Load16(block.data() + at);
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

bool KeyMatches(std::span<const std::uint8_t> block, const VersionNode& node, std::string_view wanted) {
    const std::string key = Utf16ToUtf8(block, node.keyStart, node.keyEnd);
    if (key.size() != wanted.size()) return false;
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (fold(key[i]) != fold(wanted[i])) return false;
    }
    return true;
}

// The root of a block whose bytes are exactly its wLength.
std::optional<VersionNode> Root(std::span<const std::uint8_t> block) {
    if (block.size() < kNodeHeaderSize || le::Load16(block.data()) != block.size()) return std::nullopt;
    return ReadNode(block, 0, block.size());
}

void CollectTexts(std::span<const std::uint8_t> block, const VersionNode& node, std::size_t depth,
                  std::vector<VersionText>& out) {
    if (node.type == kVersionTypeText) {
        out.push_back({node.start, Utf16ToUtf8(block, node.valueStart, node.valueEnd)});
    }
    if (depth == kMaxVersionPathDepth) return;
    ForEachChild(block, node, [&](const VersionNode& child) {
        CollectTexts(block, child, depth + 1, out);
        return true;
    });
}

}  // namespace

std::optional<std::span<const std::uint8_t>> VersionBlockAtStart(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kNodeHeaderSize) return std::nullopt;
    const std::size_t length = le::Load16(bytes.data());
    if (length > bytes.size()) return std::nullopt;
    const auto block = bytes.first(length);
    if (!Root(block)) return std::nullopt;
    return block;
}

std::optional<VersionNode> FindVersionNode(std::span<const std::uint8_t> block, std::string_view path) {
    auto node = Root(block);
    std::size_t depth = 0;
    while (node && !path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty()) continue;
        if (++depth > kMaxVersionPathDepth) return std::nullopt;
        std::optional<VersionNode> found;
        ForEachChild(block, *node, [&](const VersionNode& child) {
            if (KeyMatches(block, child, part)) found = child;
            return !found;
        });
        node = found;
    }
    return node;
}

std::vector<VersionText> VersionTexts(std::span<const std::uint8_t> block) {
    std::vector<VersionText> texts;
    if (const auto root = Root(block)) CollectTexts(block, *root, 0, texts);
    return texts;
}

}  // namespace platform
