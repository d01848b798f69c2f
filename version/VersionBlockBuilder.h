// Builds version blocks in the published VS_VERSIONINFO layout: the real one
// for the executable, and deliberately odd ones for the reader's tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace verblock {

// One node of the block: header (wLength, wValueLength, wType), UTF-16LE key,
// value, children, each part aligned to 32 bits from the start of the block.
struct Node {
    std::string key;  // UTF-8 here, UTF-16LE with a terminator in the block
    bool text = false;  // wType 1: the value is UTF-16LE text, wValueLength in words
    std::vector<std::uint8_t> value;  // exactly the bytes written after the key
    std::vector<Node> children;
    // Written instead of the true wValueLength, to make blocks that lie.
    std::optional<std::uint16_t> valueLengthOverride;

    Node* Child(std::string_view childKey);  // first child with that key, or null
};

// A text node whose value is the string and its terminator.
Node TextNode(std::string key, std::string_view utf8Value);
Node TextNode(std::string key, std::u16string_view units);  // any units, even unpaired surrogates
Node BinaryNode(std::string key, std::vector<std::uint8_t> bytes);

// Throws std::length_error when a node outgrows the 16-bit wLength.
std::vector<std::uint8_t> Serialize(const Node& root);

// The fixed part of the block. The defaults describe an application for
// 32-bit Windows with no flags, which is what every such block says.
inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedStructVersion = 0x00010000;
inline constexpr std::uint32_t kFlagsMaskAll = 0x3F;
inline constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
inline constexpr std::uint32_t kTypeApplication = 1;

using FourPartVersion = std::array<std::uint16_t, 4>;

struct FixedFileInfo {
    FourPartVersion fileVersion{};
    FourPartVersion productVersion{};
    std::uint32_t fileFlagsMask = kFlagsMaskAll;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = kOsNtWindows32;
    std::uint32_t fileType = kTypeApplication;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMs = 0;
    std::uint32_t fileDateLs = 0;
};
inline constexpr std::size_t kFixedFileInfoSize = 52;
std::vector<std::uint8_t> FixedFileInfoBytes(const FixedFileInfo& info);

struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};
// Each entry as a DWORD: language in the low word, code page in the high word.
std::vector<std::uint8_t> TranslationBytes(const std::vector<Translation>& translations);
// "041103A4" for language 0x0411 and code page 0x03A4.
std::string TableKey(Translation translation);

struct StringTable {
    std::string key;  // normally TableKey of a translation, but any key is allowed
    std::vector<std::pair<std::string, std::string>> strings;  // in block order
};

struct VersionDescription {
    FixedFileInfo fixed;
    std::vector<StringTable> stringTables;  // none: no StringFileInfo node
    std::vector<Translation> translations;  // none: no VarFileInfo node
};

inline constexpr std::string_view kRootKey = "VS_VERSION_INFO";
inline constexpr std::string_view kStringFileInfoKey = "StringFileInfo";
inline constexpr std::string_view kVarFileInfoKey = "VarFileInfo";
inline constexpr std::string_view kTranslationKey = "Translation";

// The tree, for tests that want to bend it before serialising.
Node BuildTree(const VersionDescription& description);
std::vector<std::uint8_t> BuildBlock(const VersionDescription& description);

// "0.5.0.0" -> {0, 5, 0, 0}; one to four numbers of 0..65535, missing ones 0.
std::optional<FourPartVersion> ParseFourPartVersion(std::string_view text);

}  // namespace verblock
