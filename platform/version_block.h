// The version block (published VS_VERSIONINFO layout) read in memory: a tree
// of nodes, each wLength, wValueLength, wType, a UTF-16 key and a value, its
// children after it on 32-bit boundaries. Every offset and length read from
// the block is checked against the block; no file access here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// wType of a node whose value is UTF-16 text; any other value is binary.
inline constexpr std::uint16_t kVersionTypeText = 1;

// Deepest path that VerQueryValueA follows; a real block is three levels deep.
inline constexpr std::size_t kMaxVersionPathDepth = 16;

// Nodes start on 32-bit boundaries.
constexpr std::size_t AlignVersionOffset(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// One node, as offsets into its block: every part clamped to the node, the
// node to its parent.
struct VersionNode {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t type = 0;
    std::size_t keyStart = 0;
    std::size_t keyEnd = 0;  // at the terminator
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    std::size_t childrenStart = 0;
};

// The block at the start of bytes, trimmed to its root's wLength; nullopt
// when the bytes do not begin with a sound root.
std::optional<std::span<const std::uint8_t>> VersionBlockAtStart(std::span<const std::uint8_t> bytes);

// The node that a path of keys leads to from the root of a block whose bytes
// are exactly its wLength: "" or "\" for the root, "\StringFileInfo\041103A4"
// ... Keys match without regard to ASCII case; empty components are skipped.
std::optional<VersionNode> FindVersionNode(std::span<const std::uint8_t> block, std::string_view path);

// A text value in UTF-8 (unpaired surrogates as U+FFFD), up to its first
// zero unit, with the start of its node.
struct VersionText {
    std::size_t nodeStart;
    std::string text;
};

// Every text value of the block in block order, down to kMaxVersionPathDepth
// levels below the root; none when the block has no sound root.
std::vector<VersionText> VersionTexts(std::span<const std::uint8_t> block);

}  // namespace platform
