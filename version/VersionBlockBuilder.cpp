#include "VersionBlockBuilder.h"

#include "little_endian.h"

#include <cstdio>
#include <stdexcept>

namespace verblock {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Lenient decoder: the description files are ours, but a stray byte should
// show up as U+FFFD in the block rather than stop the build.
std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto lead = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t cp = 0;
        // The top bits of the lead byte give the number of continuation bytes. A stray
        // continuation byte, or a lead of 0xF8 and above, matches no form and is replaced alone.
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Checks that the whole sequence fits before its bytes are read.
        bool ok = i + static_cast<std::size_t>(extra) < in.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(in[i + k]);
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Steps over the lead byte only, so the bytes after it are examined afresh. A text
            // ending in E3 81 therefore yields two replacements.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

using platform::le::Append16;
using platform::le::Append32;

// Aligns by the size of the whole output, so offsets count from the start of the block and not of
// the node.
void PadTo32Bits(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

std::vector<std::uint8_t> UnitsWithTerminator(std::u16string_view units) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t u : units) Append16(bytes, static_cast<std::uint16_t>(u));
    Append16(bytes, 0);
    return bytes;
}

// Appends one node and, recursively, its children. The start is kept as an index because out may
// reallocate as it grows.
void Write(const Node& node, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    // Text is counted in 16-bit units with the terminator, binary data in bytes: "ab" takes 6
    // bytes and counts as 3.
    const std::size_t trueValueLength = node.text ? node.value.size() / 2 : node.value.size();
    if (trueValueLength > 0xFFFF) throw std::length_error("version block value too long: " + node.key);
    Append16(out, 0);  // wLength, filled in below
    // An override changes only this field; the value's bytes are still written in full.
    Append16(out, node.valueLengthOverride.value_or(static_cast<std::uint16_t>(trueValueLength)));
    Append16(out, node.text ? 1 : 0);
    const std::vector<std::uint8_t> key = UnitsWithTerminator(Utf8ToUtf16(node.key));
    out.insert(out.end(), key.begin(), key.end());
    PadTo32Bits(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        // Padding goes before a child, never after the last one. It counts towards the parent's
        // length but not towards that of the child before it.
        PadTo32Bits(out);
        Write(child, out);
    }
    const std::size_t length = out.size() - start;
    // The length field has 16 bits, so a larger node must throw before the cast would cut it down.
    if (length > 0xFFFF) throw std::length_error("version block node too long: " + node.key);
    platform::le::Store16(out.data() + start, static_cast<std::uint16_t>(length));
}

}  // namespace

// Searches direct children only and returns the first exact match, or null. The pointer goes stale
// when the children vector reallocates.
Node* Node::Child(std::string_view childKey) {
    for (Node& child : children) {
        if (child.key == childKey) return &child;
    }
    return nullptr;
}

Node TextNode(std::string key, std::string_view utf8Value) {
    // The temporary string lives until the call returns, by which time the other overload has
    // copied its units.
    return TextNode(std::move(key), std::u16string_view(Utf8ToUtf16(utf8Value)));
}

Node TextNode(std::string key, std::u16string_view units) {
    Node node;
    node.key = std::move(key);
    node.text = true;
    node.value = UnitsWithTerminator(units);
    return node;
}

Node BinaryNode(std::string key, std::vector<std::uint8_t> bytes) {
    Node node;
    node.key = std::move(key);
    node.value = std::move(bytes);
    return node;
}

std::vector<std::uint8_t> Serialize(const Node& root) {
    std::vector<std::uint8_t> out;
    Write(root, out);
    return out;
}

std::vector<std::uint8_t> FixedFileInfoBytes(const FixedFileInfo& info) {
    auto high = [](const FourPartVersion& v) { return (std::uint32_t{v[0]} << 16) | v[1]; };
    auto low = [](const FourPartVersion& v) { return (std::uint32_t{v[2]} << 16) | v[3]; };
    std::vector<std::uint8_t> out;
    Append32(out, kFixedSignature);
    Append32(out, kFixedStructVersion);
    Append32(out, high(info.fileVersion));
    Append32(out, low(info.fileVersion));
    Append32(out, high(info.productVersion));
    Append32(out, low(info.productVersion));
    Append32(out, info.fileFlagsMask);
    Append32(out, info.fileFlags);
    Append32(out, info.fileOs);
    Append32(out, info.fileType);
    Append32(out, info.fileSubtype);
    Append32(out, info.fileDateMs);
    Append32(out, info.fileDateLs);
    return out;
}

std::vector<std::uint8_t> TranslationBytes(const std::vector<Translation>& translations) {
    std::vector<std::uint8_t> out;
    for (const Translation& t : translations) {
        // Language goes first, the order in which VerInfo::ReadFrom loads the pair.
        Append16(out, t.language);
        Append16(out, t.codePage);
    }
    return out;
}

std::string TableKey(Translation translation) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", unsigned{translation.language},
                  unsigned{translation.codePage});
    return key;
}

// Empty parts get no node at all. Table keys are used as given and not derived from the
// translations, so VerInfo finds the strings only if a key matches the first translation.
Node BuildTree(const VersionDescription& description) {
    Node root = BinaryNode(std::string(kRootKey), FixedFileInfoBytes(description.fixed));
    if (!description.stringTables.empty()) {
        Node stringFileInfo;
        stringFileInfo.key = kStringFileInfoKey;
        stringFileInfo.text = true;
        for (const StringTable& table : description.stringTables) {
            Node tableNode;
            tableNode.key = table.key;
            tableNode.text = true;
            for (const auto& [key, value] : table.strings) tableNode.children.push_back(TextNode(key, value));
            stringFileInfo.children.push_back(std::move(tableNode));
        }
        root.children.push_back(std::move(stringFileInfo));
    }
    if (!description.translations.empty()) {
        Node varFileInfo;
        varFileInfo.key = kVarFileInfoKey;
        varFileInfo.text = true;
        varFileInfo.children.push_back(
            BinaryNode(std::string(kTranslationKey), TranslationBytes(description.translations)));
        root.children.push_back(std::move(varFileInfo));
    }
    return root;
}

std::vector<std::uint8_t> BuildBlock(const VersionDescription& description) {
    return Serialize(BuildTree(description));
}

// Missing parts stay zero, so "1.2" gives 1.2.0.0. Empty text, signs and spaces are refused.
std::optional<FourPartVersion> ParseFourPartVersion(std::string_view text) {
    FourPartVersion version{};
    std::size_t part = 0;
    std::size_t i = 0;
    while (true) {
        // Each round must begin with a digit and a free part, which rejects "1.", "1..2" and a
        // fifth part.
        if (part == version.size() || i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        std::uint32_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // Tested after each digit, so value never passes 655359 and cannot overflow, however
            // long the number.
            if (value > 0xFFFF) return std::nullopt;
            ++i;
        }
        version[part++] = static_cast<std::uint16_t>(value);
        if (i == text.size()) return version;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

}  // namespace verblock
