// The walk of a PNG file's chunks: text left out, every other chunk kept
// byte for byte, a cut or garbled tail left out, and compressed text and a
// file cut short found.
#include "png_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A chunk of `type` holding `data`; the CRC is not the walk's concern.
Bytes Chunk(const std::string& type, const std::string& data) {
    // PNG stores a chunk's length with the highest byte first, so the shifts run from 24 down to
    // 0: the six bytes of "pixels" give 00 00 00 06. It counts the data alone, not the type or the
    // CRC.
    const auto length = static_cast<std::uint32_t>(data.size());
    Bytes chunk = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                   static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // Four fixed bytes stand where the CRC goes and match no data. The cases can therefore hold
    // only while the walk copies a chunk's CRC without checking it.
    chunk.insert(chunk.end(), {0xC0, 0xFF, 0xEE, 0x00});
    return chunk;
}

// The tail goes in raw, with no length, type or CRC of its own, so that a case can end in half a
// chunk or in junk.
Bytes Png(const std::vector<Bytes>& chunks, const Bytes& tail = {}) {
    Bytes png = kSignature;
    for (const Bytes& chunk : chunks) png.insert(png.end(), chunk.begin(), chunk.end());
    png.insert(png.end(), tail.begin(), tail.end());
    return png;
}

// Thirteen bytes is the length of a real IHDR, but the values inside are filler: these files are
// for walking, not for decoding.
const Bytes kHeader = Chunk("IHDR", std::string(13, '\1'));
const Bytes kPixels = Chunk("IDAT", "pixels");
const Bytes kEnd = Chunk("IEND", "");
// Built by count because the literal "\0" would turn into an empty string, and the keyword's end
// would vanish from the chunks below.
const std::string kZero(1, '\0');

struct WalkCase {
    const char* name;
    Bytes file;
    Bytes withoutText;
    bool compressedText;
    // True where a chunk claims more than the file holds. Junk behind IEND and a bare signature
    // leave it false, so most rows omit it.
    bool cutShort = false;
};

class PngChunkWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PngChunkWalk, LeavesOutTextAndFindsCompressedText) {
    const WalkCase& c = GetParam();
    // All three functions see the same bytes. In the Empty case data() may be null with a size of
    // 0, so each must cope with that.
    EXPECT_EQ(imaging::PngWithoutText(c.file.data(), c.file.size()), c.withoutText);
    EXPECT_EQ(imaging::PngHasCompressedText(c.file.data(), c.file.size()), c.compressedText);
    EXPECT_EQ(imaging::PngIsCutShort(c.file.data(), c.file.size()), c.cutShort);
}

const Bytes kZtxt = Chunk("zTXt", "Comment" + kZero + kZero + "zlib");
// In iTXt the byte after the keyword's zero is the compression flag, 1 here and 0 in the plain
// chunk below; the byte after that is the method.
const Bytes kItxtCompressed = Chunk("iTXt", "Comment" + kZero + "\1" + kZero + "zlib");
const Bytes kItxtPlain = Chunk("iTXt", "Comment" + kZero + kZero + kZero + "plain");
const Bytes kText = Chunk("tEXt", "Comment" + kZero + "plain");
// The length bytes 00 00 10 00 are followed by a single byte of data, so the chunk's end lies far
// past the end of the file.
const Bytes kCut = {0, 0, 0x10, 0, 'I', 'D', 'A', 'T', 'x'};  // claims 4096 bytes

INSTANTIATE_TEST_SUITE_P(
    Files, PngChunkWalk,
    ::testing::Values(
        WalkCase{"WithoutTextUnchanged", Png({kHeader, kPixels, kEnd}), Png({kHeader, kPixels, kEnd}), false},
        WalkCase{"EveryKindOfTextLeftOut", Png({kHeader, kText, kZtxt, kPixels, kItxtPlain, kItxtCompressed, kEnd}),
                 Png({kHeader, kPixels, kEnd}), true},
        WalkCase{"PlainTextIsNotCompressed", Png({kHeader, kText, kItxtPlain, kPixels, kEnd}),
                 Png({kHeader, kPixels, kEnd}), false},
        WalkCase{"ZtxtIsCompressed", Png({kHeader, kZtxt, kPixels, kEnd}), Png({kHeader, kPixels, kEnd}), true},
        WalkCase{"ItxtWithItsFlagIsCompressed", Png({kHeader, kItxtCompressed, kPixels, kEnd}),
                 Png({kHeader, kPixels, kEnd}), true},
        WalkCase{"ItxtWithoutAKeywordEndIsNotInflated", Png({kHeader, Chunk("iTXt", "Comment"), kPixels, kEnd}),
                 Png({kHeader, kPixels, kEnd}), false},
        WalkCase{"WhatFollowsTheEndGoes", Png({kHeader, kPixels, kEnd}, {'j', 'u', 'n', 'k'}),
                 Png({kHeader, kPixels, kEnd}), false},
        WalkCase{"ATextChunkAfterTheEndIsNotLookedAt", Png({kHeader, kPixels, kEnd, kZtxt}),
                 Png({kHeader, kPixels, kEnd}), false},
        WalkCase{"AChunkCutShortGoesWithWhatFollows", Png({kHeader, kText}, kCut), Png({kHeader}), false, true},
        // What the reader would allocate whole: 1.97 GB claimed by a 56-byte file.
        WalkCase{"ALengthBeyondTheFileGoes", Png({kHeader}, {0x75, 0x74, 0x66, 0x34, 'i', 'T', 'X', 't', 0, 0, 0, 0}),
                 Png({kHeader}), false, true},
        WalkCase{"AChunkHeadWithoutItsCrcGoes", Png({kHeader}, {0x75, 0x74, 0x66, 0x34, 'i', 'T', 'X', 't'}),
                 Png({kHeader}), false, true},
        WalkCase{"SignatureAlone", kSignature, kSignature, false},
        WalkCase{"NotAPngIsLeftAlone", Bytes{'B', 'M', 1, 2, 3}, Bytes{'B', 'M', 1, 2, 3}, false},
        WalkCase{"Empty", Bytes{}, Bytes{}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
