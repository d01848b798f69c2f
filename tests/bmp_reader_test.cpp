/*
 * Tests ReadBmpFile from the outside: BMP bytes are built in memory, written to a temporary
 * folder, read back, and the result code, header block, palette, DIB section and pixels are
 * compared with what the builder put in. Small helpers change one claim in a header and leave the
 * rest of the file alone. Failures, admission answers and the BMP Suite are tables fed to
 * parameterised tests; single behaviours have tests of their own. Tests holding a ReadResult leave
 * the release to it, while those calling ReadBmpFile directly must free the block and the GDI
 * objects themselves, or the count in the fixture's TearDown fails.
 */
#include "bmp_reader.h"

#include "bmp_builder.h"
#include "bmpsuite.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using bmptest::BmpBuilder;
using bmptest::MakeBmp;
using bmptest::ReadResult;
using bmptest::RowBytes;
using bmptest::TempDir;

namespace {

// The table as the reader leaves it once a palette was made from it.
std::vector<RGBQUAD> ReservedCleared(std::vector<RGBQUAD> colors) {
    // The vector is the function's own copy, so the builder's table keeps its non-zero reserved
    // bytes and can still be compared as the file had it.
    for (RGBQUAD& c : colors) c.rgbReserved = 0;
    return colors;
}

// Counts the entries Linux lists for this process. The iterator holds a descriptor of its own
// while it walks the folder, but it does so on every call, so two counts can still be compared
// with each other.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Every test must end with as many GDI objects and open files as it began
// with, whatever the reader returned.
class ReaderTest : public ::testing::Test {
protected:
    // The counts are a baseline, not an expectation of zero: objects and descriptors that existed
    // before the test, such as the standard streams, appear in both counts and cancel out.
    void SetUp() override {
        objectsAtStart_ = GdiObjectCount();
        descriptorsAtStart_ = OpenDescriptors();
    }
    void TearDown() override {
        // An armed failure can outlast its test, because a reader that returns early never uses it
        // up. The refused admission cases rely on just that: they arm one failed allocation that
        // must not be reached. Without the reset it would strike the next test.
        platform::FailNextGdiCreations(0);
        platform::FailNextFixedAllocations(0);
        // Locals of the test body are gone by now, so a ReadResult declared there has already had
        // its chance to release what it holds.
        EXPECT_EQ(GdiObjectCount(), objectsAtStart_) << "a DIB section or palette was not released";
        EXPECT_EQ(OpenDescriptors(), descriptorsAtStart_) << "a file was left open";
    }

    // Made with the fixture, before SetUp, and destroyed after TearDown, so the files stay in
    // place for the whole test body.
    TempDir dir_;

private:
    long objectsAtStart_ = 0;
    int descriptorsAtStart_ = 0;
};

// Only the claim in the header changes; pixels and table stay as built. A picture said to be 32769
// pixels wide is therefore still a tiny file. A negative height claims top-down rows.
BmpBuilder WithSize(BmpBuilder bmp, LONG width, LONG height) {
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    return bmp;
}

BmpBuilder WithHeaderSize(BmpBuilder bmp, DWORD size) {
    bmp.info.biSize = size;
    return bmp;
}

BmpBuilder WithCompression(BmpBuilder bmp, DWORD compression) {
    bmp.info.biCompression = compression;
    return bmp;
}

// The colour table and pixels stay laid out for the depth MakeBmp was given, so the field itself
// is the only thing wrong with the file.
BmpBuilder WithBitCount(BmpBuilder bmp, WORD bitCount) {
    bmp.info.biBitCount = bitCount;
    return bmp;
}

// The headers go on claiming the whole picture; only the bytes at the end are missing.
BmpBuilder CutAt(BmpBuilder bmp, std::size_t size) {
    bmp.cutAt = size;
    return bmp;
}

// A 4 x 2 RLE8 picture: a run of three 7s, end of line, an absolute run 1 2 3.
BmpBuilder SmallRle8() {
    BmpBuilder bmp = MakeBmp(4, 2, 8);
    bmp.info.biCompression = BI_RLE8;
    // Byte by byte: 3 7 is the run, 0 0 ends the line, 0 3 opens an absolute run of 1 2 3 followed
    // by a pad byte, since absolute runs fill an even number of bytes, and 0 1 ends the bitmap.
    // That is 12 bytes for 8 decoded ones.
    bmp.pixels = {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    bmp.info.biSizeImage = static_cast<DWORD>(bmp.pixels.size());
    return bmp;
}
// Two stored rows of four bytes. The stream gives only three pixels to each row, so the fourth
// byte shows that untouched pixels come out as 0.
const std::vector<BYTE> kSmallRle8Picture = {7, 7, 7, 0, 1, 2, 3, 0};

// A 5 x 2 RLE4 picture: five pixels 1 2 1 2 1, end of line, absolute 3 4 5.
BmpBuilder SmallRle4() {
    BmpBuilder bmp = MakeBmp(5, 2, 4);
    bmp.info.biCompression = BI_RLE4;
    // An encoded run alternates the two halves of its byte, so 5 0x12 gives 1 2 1 2 1. The
    // absolute run packs three pixels into 0x34 0x50, which is already an even number of bytes and
    // needs no pad byte.
    bmp.pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    bmp.info.biSizeImage = static_cast<DWORD>(bmp.pixels.size());
    return bmp;
}
// Five 4-bit pixels take 20 bits, padded to a row of 4 bytes. The low half of 0x10 and the bytes
// after it are not pixels of the picture and must be 0.
const std::vector<BYTE> kSmallRle4Picture = {0x12, 0x12, 0x10, 0, 0x34, 0x50, 0, 0};

// ---------------------------------------------------------------------------
// Failures: the code, the out-parameters untouched, nothing held.

struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    int expected;
    // Puts the file in place and returns the path to read. It is a plain function pointer, so the
    // lambdas in the table cannot capture anything and get the folder as an argument.
    std::string (*make)(const TempDir&);
    // How many of the next GDI creations are refused. Which object a 1 hits depends on the case:
    // the palette for 1 to 8 bits when one is asked for, otherwise the DIB section.
    int failGdiCreations = 0;
    int failFixedAllocations = 0;
    // When false the reader gets a null palette pointer. It comes last, so a row that sets it must
    // also spell out both failure counts.
    bool withPalette = true;
};

// GoogleTest finds this by argument lookup and prints the name; otherwise a failing case would be
// shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailureCases[] = {
    // 1010: nothing under the name.
    {"NothingUnderTheName", kBmpNotFound, [](const TempDir& d) { return d.Path("missing.bmp"); }},
    {"EmptyName", kBmpNotFound, [](const TempDir&) { return std::string(); }},
    {"MissingFolderOnThePath", kBmpNotFound,
     [](const TempDir& d) { return d.Path("nowhere/face.bmp"); }},

    // 1020: something is there but it is not a regular file that can be read.
    {"Folder", kBmpCannotOpen,
     [](const TempDir& d) {
         // Linux lets a folder be opened for reading, so a successful open alone does not show
         // that there is a file to read.
         const std::string path = d.Path("folder.bmp");
         ::mkdir(path.c_str(), 0700);
         return path;
     }},
    {"FifoWithoutWriterDoesNotBlock", kBmpCannotOpen,
     [](const TempDir& d) {
         // A blocking open of a FIFO for reading waits until a writer appears. None ever does
         // here, so a reader that opened it that way would hang the test instead of failing it.
         const std::string path = d.Path("fifo.bmp");
         ::mkfifo(path.c_str(), 0600);
         return path;
     }},
    {"DanglingSymbolicLink", kBmpCannotOpen,
     [](const TempDir& d) {
         // Opening a dangling link reports the same error as opening a missing name. The expected
         // code still differs from NothingUnderTheName, because the link itself exists.
         const std::string path = d.Path("link.bmp");
         // An empty path reads as kBmpNotFound, as the EmptyName case shows, so a failed
         // preparation makes the case fail instead of passing by accident.
         if (::symlink(d.Path("gone.bmp").c_str(), path.c_str()) != 0) return std::string();
         return path;
     }},
    {"CharacterDevice", kBmpCannotOpen, [](const TempDir&) { return std::string("/dev/null"); }},
    {"UnixSocket", kBmpCannotOpen,
     [](const TempDir& d) {
         const std::string path = d.Path("socket.bmp");
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path is a short fixed array, and the copy below includes the terminating zero. A
         // path exactly as long as the array is therefore already too long.
         if (path.size() >= sizeof address.sun_path) return std::string();
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         // The name stays when the socket is closed.
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound ? path : std::string();
     }},

    // 1030: the file ends inside a part that must be read whole.
    {"FileHeaderOnly", kBmpReadFailed,
     [](const TempDir& d) { return d.Write("a.bmp", CutAt(MakeBmp(2, 2, 24), kBmpFileHeaderSize)); }},
    {"InfoHeaderOneByteShort", kBmpReadFailed,
     [](const TempDir& d) { return d.Write("a.bmp", CutAt(MakeBmp(2, 2, 24), kBmpFileHeaderSize + kBmpInfoHeaderSize - 1)); }},
    {"OneBitColourTableOneByteShort", kBmpReadFailed,
     [](const TempDir& d) { return d.Write("a.bmp", CutAt(MakeBmp(8, 1, 1), kBmpFileHeaderSize + kBmpInfoHeaderSize + 7)); }},
    {"EightBitFileEndsInsideThe1024TableBytesAlthoughClrUsedIs2", kBmpReadFailed,
     [](const TempDir& d) {
         // Two entries and two 4-byte rows leave 16 bytes behind the header, where an 8-bit
         // picture needs a table of 256 * 4 = 1024. biClrUsed does not shorten the read, so the
         // file ends inside the table.
         BmpBuilder bmp = MakeBmp(4, 2, 8);
         bmp.info.biClrUsed = 2;
         bmp.colors.resize(2);
         return d.Write("a.bmp", bmp);
     }},
    {"V5HeaderColourTableCut", kBmpReadFailed,
     [](const TempDir& d) {
         // A 4-bit table is 16 * 4 = 64 bytes. Cutting 60 bytes into it removes exactly the last
         // entry, and only if the table is looked for behind the full V5 header.
         return d.Write("a.bmp", CutAt(WithHeaderSize(MakeBmp(4, 1, 4), kBmpV5HeaderSize),
                                       kBmpFileHeaderSize + kBmpV5HeaderSize + 60));
     }},
    {"RgbPixelsOneByteShort", kBmpReadFailed,
     [](const TempDir& d) {
         // Three 24-bit pixels take 9 bytes, padded to 12, so the file is 14 + 40 + 24 = 78 bytes
         // long. The byte cut off is row padding, which shows that padding must be present too.
         const BmpBuilder bmp = MakeBmp(3, 2, 24);
         return d.Write("a.bmp", CutAt(bmp, bmp.Bytes().size() - 1));
     }},
    {"PalettedPixelsOneByteShortAfterPaletteAndBitmapWereMade", kBmpReadFailed,
     [](const TempDir& d) {
         // Headers and table are whole, so the pixel read is the first that can come up short.
         // Whatever was created for the picture by then has to be released, which TearDown checks.
         const BmpBuilder bmp = MakeBmp(3, 2, 8);
         return d.Write("a.bmp", CutAt(bmp, bmp.Bytes().size() - 1));
     }},
    {"PalettedPixelsShortWithoutPaletteParameter", kBmpReadFailed,
     [](const TempDir& d) {
         const BmpBuilder bmp = MakeBmp(3, 2, 4);
         return d.Write("a.bmp", CutAt(bmp, bmp.Bytes().size() - 1));
     },
     0, 0, false},
    {"RgbOffBitsPastTheEnd", kBmpReadFailed,
     [](const TempDir& d) {
         // The file is only 78 bytes long. Uncompressed pixels must be there in full, whereas an
         // RLE picture with such an offset reads as empty; see
         // RleOffBitsPastTheEndGivesAnEmptyPicture.
         BmpBuilder bmp = MakeBmp(3, 2, 24);
         bmp.offBits = 4000;
         return d.Write("a.bmp", bmp);
     }},

    // 2010: not a BMP file.
    {"EmptyFile", kBmpNotBmp, [](const TempDir& d) { return d.Write("a.bmp", std::vector<BYTE>{}); }},
    {"ThirteenBytes", kBmpNotBmp,
     [](const TempDir& d) { return d.Write("a.bmp", CutAt(MakeBmp(2, 2, 24), 13)); }},
    {"SignatureMB", kBmpNotBmp,
     [](const TempDir& d) {
         BmpBuilder bmp = MakeBmp(2, 2, 24);
         // The field is stored low byte first, so 0x424D puts 4D 42 in the file, the letters M and
         // B in the wrong order.
         bmp.file.bfType = 0x424D;
         return d.Write("a.bmp", bmp);
     }},
    {"OS2BitmapArraySignatureBA", kBmpNotBmp,
     [](const TempDir& d) {
         BmpBuilder bmp = MakeBmp(2, 2, 24);
         // Stored as 42 41, the letters B and A.
         bmp.file.bfType = 0x4142;
         return d.Write("a.bmp", bmp);
     }},
    {"LowerCaseBm", kBmpNotBmp,
     [](const TempDir& d) {
         BmpBuilder bmp = MakeBmp(2, 2, 24);
         // Stored as 62 6D, the lower-case letters; the signature is compared exactly.
         bmp.file.bfType = 0x6D62;
         return d.Write("a.bmp", bmp);
     }},

    // 2020: the palette cannot be made.
    {"PaletteRefusedEightBit", kBmpPaletteFailed,
     [](const TempDir& d) { return d.Write("a.bmp", MakeBmp(3, 2, 8)); }, 1},
    {"PaletteRefusedOneBit", kBmpPaletteFailed,
     [](const TempDir& d) { return d.Write("a.bmp", MakeBmp(3, 2, 1)); }, 1},

    // 2030: the DIB section cannot be made, or an RLE buffer cannot be had.
    {"BitmapRefusedTwentyFourBit", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", MakeBmp(3, 2, 24)); }, 1},
    {"BitmapRefusedEightBitWithoutPaletteParameter", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", MakeBmp(3, 2, 8)); }, 1, 0, false},
    {"WidthBeyondLimitAfterPaletteWasMade", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 8), 32769, 1)); }},
    {"ZeroWidth", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 0, 1)); }},
    {"NegativeWidth", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 1), -127, 1)); }},
    {"ZeroHeight", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 1, 0)); }},
    {"TopDownHeightBeyondLimit", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 1, -32769)); }},
    {"MostNegativeHeight", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 1, INT_MIN)); }},
    {"ImageBeyond512MiB", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 16384, 11000)); }},
    {"ThreeMillionByTwoMillion", kBmpDibFailed,
     [](const TempDir& d) {
         // Rows of 9,000,000 bytes times 2,000,000 rows make 18,000,000,000,000 bytes, far more
         // than 32 bits hold, so a size computed in 32 bits would wrap. ImageBeyond512MiB above
         // tests the byte limit with both sides in range: 49,152 * 11,000 = 540,672,000 bytes
         // against 536,870,912.
         return d.Write("a.bmp", WithSize(MakeBmp(1, 1, 24), 3000000, 2000000));
     }},
    {"RleDataBufferRefused", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", SmallRle8()); }, 0, 1},
    {"RleBothBuffersRefused", kBmpDibFailed,
     [](const TempDir& d) { return d.Write("a.bmp", SmallRle4()); }, 0, 2},

    // 2040: a format the reader does not take.
    {"BitCount0", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithBitCount(MakeBmp(2, 2, 24), 0)); }},
    {"BitCount2", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithBitCount(MakeBmp(2, 2, 8), 2)); }},
    {"BitCount3", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithBitCount(MakeBmp(2, 2, 8), 3)); }},
    {"BitCount64", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithBitCount(MakeBmp(2, 2, 32), 64)); }},
    {"BitCount30000", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithBitCount(MakeBmp(2, 2, 1), 30000)); }},
    {"CoreHeader12", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 8), kBmpCoreHeaderSize)); }},
    {"OS2HeaderCutTo16", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 8), 16)); }},
    {"OS2Header64", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 8), kBmpOs2V2HeaderSize)); }},
    {"HeaderSize66", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 1), 66)); }},
    {"HeaderSize0", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 24), 0)); }},
    {"HeaderSize41", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithHeaderSize(MakeBmp(2, 2, 24), 41)); }},
    {"BitfieldsSixteenBit", kBmpUnsupported,
     [](const TempDir& d) {
         return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 16), BI_BITFIELDS));
     }},
    {"BitfieldsThirtyTwoBitV5Header", kBmpUnsupported,
     [](const TempDir& d) {
         // The V5 header is accepted with BI_RGB, so it is the compression value that has this
         // file refused.
         return d.Write("a.bmp",
                        WithHeaderSize(WithCompression(MakeBmp(2, 2, 32), BI_BITFIELDS), kBmpV5HeaderSize));
     }},
    {"BitfieldsOnEightBitAfterPaletteWasMade", kBmpUnsupported,
     [](const TempDir& d) {
         return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 8), BI_BITFIELDS));
     }},
    {"Jpeg", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 24), 4)); }},
    {"Png", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 24), 5)); }},
    {"AlphaBitfields", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 32), 6)); }},
    {"CompressionAllOnes", kBmpUnsupported,
     [](const TempDir& d) {
         return d.Write("a.bmp", WithCompression(MakeBmp(2, 2, 8), 0xFFFFFFFF));
     }},
    {"Rle8TopDown", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(SmallRle8(), 4, -2)); }},
    {"Rle4TopDown", kBmpUnsupported,
     [](const TempDir& d) { return d.Write("a.bmp", WithSize(SmallRle4(), 5, -2)); }},
};

// Deriving from ReaderTest puts every failure case under the leak check as well, including those
// that fail after something was created.
class ReaderFailureTest : public ReaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReaderFailureTest, ReturnsCodeAndLeavesOutParametersAlone) {
    const FailureCase& c = GetParam();
    const std::string path = c.make(dir_);
    // Armed after the file has been made and right before the read, so that the reader is what
    // meets the failures.
    platform::FailNextGdiCreations(c.failGdiCreations);
    platform::FailNextFixedAllocations(c.failFixedAllocations);

    // Made-up addresses that are only compared, never followed. Starting from null would hide a
    // reader that clears its out-parameters on failure.
    BITMAPINFO* const infoBefore = reinterpret_cast<BITMAPINFO*>(std::uintptr_t{0x1000});
    void* const bitsBefore = reinterpret_cast<void*>(std::uintptr_t{0x2000});
    const HBITMAP bitmapBefore = reinterpret_cast<HBITMAP>(std::uintptr_t{0x3000});
    const HPALETTE paletteBefore = reinterpret_cast<HPALETTE>(std::uintptr_t{0x4000});
    BITMAPINFO* info = infoBefore;
    void* bits = bitsBefore;
    HBITMAP bitmap = bitmapBefore;
    HPALETTE palette = paletteBefore;

    EXPECT_EQ(ReadBmpFile(path.c_str(), &info, &bits, &bitmap, c.withPalette ? &palette : nullptr),
              c.expected);
    EXPECT_EQ(info, infoBefore);
    EXPECT_EQ(bits, bitsBefore);
    EXPECT_EQ(bitmap, bitmapBefore);
    EXPECT_EQ(palette, paletteBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, UnreadableFileIs1020) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    // The folder can still be emptied afterwards, since removing a file depends on the permissions
    // of its folder and not on its own.
    const std::string path = dir_.Write("locked.bmp", MakeBmp(2, 2, 24));
    ::chmod(path.c_str(), 0);
    ReadResult result(path);
    EXPECT_EQ(result.code, kBmpCannotOpen);
}

TEST(BmpErrorText, EveryCodeHasItsOwnText) {
    // Kept by hand: a new result code is checked here only once it is added to this list.
    const int codes[] = {kBmpOk, kBmpNotFound, kBmpCannotOpen, kBmpReadFailed, kBmpNotBmp,
                         kBmpPaletteFailed, kBmpDibFailed, kBmpUnsupported, kBmpTooLarge};
    std::map<std::string, int> seen;
    for (int code : codes) {
        const std::string text = BmpErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        // emplace leaves the map alone when the text is already there, so seen[text] in the
        // message names the code that had it first.
        EXPECT_TRUE(seen.emplace(text, code).second) << code << " shares its text with " << seen[text];
    }
    // 1234 stands for a number outside the list, which must give a fixed text and not a null
    // pointer.
    EXPECT_STREQ(BmpErrorText(1234), "unknown error");
}

// ---------------------------------------------------------------------------
// The header block.

struct SizeImageCase {
    LONG width;
    // Negative for a top-down picture; the expected size uses the number of rows without the sign.
    LONG height;
    WORD bitCount;
    // What the file claims in biSizeImage, and what must not show in the result.
    DWORD fileSizeImage;
};

// Rows are padded to 4 bytes. For example, 5 x 3 at 24 bits gives 15 bytes padded to 16, times 3
// rows = 48, although the file says 12345; 9 x -4 at 4 bits gives 36 bits padded to 8 bytes, times
// 4 rows = 32.
TEST_F(ReaderTest, HeaderBlockSizeImageIsRowSizeTimesRowsWhateverTheFileSaid) {
    const SizeImageCase cases[] = {
        {5, 3, 8, 0},  {5, 3, 24, 12345}, {33, 2, 1, 7}, {9, -4, 4, 0},
        {3, 2, 16, 0}, {3, 2, 32, 999999}, {127, 1, 4, 0x7FFFFFFF},
    };
    for (const SizeImageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
        BmpBuilder bmp = MakeBmp(c.width, c.height, c.bitCount);
        bmp.info.biSizeImage = c.fileSizeImage;
        ReadResult result(dir_.Write("a.bmp", bmp));
        ASSERT_EQ(result.code, kBmpOk);
        const std::size_t rows = static_cast<std::size_t>(c.height < 0 ? -c.height : c.height);
        EXPECT_EQ(result.header().biSizeImage, RowBytes(c.width, c.bitCount) * rows);
        // The header block and the DIB section each keep a size of their own, and the two must
        // agree.
        EXPECT_EQ(result.bitmap->imageSize, RowBytes(c.width, c.bitCount) * rows);
    }
}

TEST_F(ReaderTest, HeaderBlockSizeImageOfAnRleFileIsTheDecodedSize) {
    ReadResult result(dir_.Write("a.bmp", SmallRle8()));
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.header().biSizeImage, 8u);  // the file said 12, the stream's length
    // The block describes the decoded pixels that are handed over, so it must not go on calling
    // them run-length encoded.
    EXPECT_EQ(result.header().biCompression, BI_RGB);
}

struct ClrUsedCase {
    WORD bitCount;
    DWORD inFile;
    DWORD inBlock;
};

// Up to 8 bits, 0 becomes 2 to the power of the bit count and larger values are cut to it: at 1
// bit 3 becomes 2, at 8 bits 300 becomes 256, while 12 at 4 bits stays. Above 8 bits the block
// holds no colours, so the count becomes 0 whatever the file says.
TEST_F(ReaderTest, ClrUsedZeroBecomesTheColourCountAndIsCutToWhatTheBlockHolds) {
    const ClrUsedCase cases[] = {
        {1, 0, 2},     {4, 0, 16},   {8, 0, 256},         {1, 1, 1},    {4, 12, 12},
        {8, 252, 252}, {1, 3, 2},    {8, 300, 256},       {8, 305402420, 256},
        {16, 0, 0},    {24, 256, 0}, {32, 1, 0},          {16, 0xFFFFFFFF, 0},
    };
    for (const ClrUsedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, biClrUsed " << c.inFile);
        // The table in the file keeps its full length for the bit depth, so only the field varies
        // and the table read cannot come up short.
        BmpBuilder bmp = MakeBmp(3, 2, c.bitCount);
        bmp.info.biClrUsed = c.inFile;
        ReadResult result(dir_.Write("a.bmp", bmp));
        ASSERT_EQ(result.code, kBmpOk);
        EXPECT_EQ(result.header().biClrUsed, c.inBlock);
    }
}

TEST_F(ReaderTest, HeaderBlockKeepsTheFileFieldsItDoesNotOwn) {
    BmpBuilder bmp = MakeBmp(3, -2, 8);
    // An unusual number of planes on purpose: it neither has the file refused nor is corrected to
    // 1. The other fields likewise get values that a default would not match.
    bmp.info.biPlanes = 30000;
    bmp.info.biXPelsPerMeter = 30000000;
    bmp.info.biYPelsPerMeter = -3;
    bmp.info.biClrImportant = 77;
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    const BITMAPINFOHEADER& h = result.header();
    EXPECT_EQ(h.biSize, kBmpInfoHeaderSize);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, -2);
    EXPECT_EQ(h.biPlanes, 30000);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biXPelsPerMeter, 30000000);
    EXPECT_EQ(h.biYPelsPerMeter, -3);
    EXPECT_EQ(h.biClrImportant, 77u);
}

TEST_F(ReaderTest, LongerHeadersAreCutTo40BytesAndTheirTableReadFromBehindThem) {
    for (DWORD headerSize :
         {kBmpInfoHeaderSize, kBmpV2HeaderSize, kBmpV3HeaderSize, kBmpV4HeaderSize, kBmpV5HeaderSize}) {
        SCOPED_TRACE(testing::Message() << "biSize " << headerSize);
        BmpBuilder bmp = WithHeaderSize(MakeBmp(3, 2, 4), headerSize);
        // Header tail and gap are filled with different bytes, so a mistake shows where it was
        // made: 0xEE in the table means it was read from inside the longer header, 0x55 in the
        // pixels means they were read from the gap.
        bmp.headerTail.assign(headerSize - kBmpInfoHeaderSize, 0xEE);
        bmp.gap.assign(12, 0x55);
        ReadResult result(dir_.Write("a.bmp", bmp));
        ASSERT_EQ(result.code, kBmpOk);
        EXPECT_EQ(result.header().biSize, kBmpInfoHeaderSize);
        EXPECT_EQ(result.header().biWidth, 3);
        EXPECT_EQ(result.table(16), ReservedCleared(bmp.colors));
        EXPECT_EQ(result.pixels(), bmp.pixels);
    }
}

TEST_F(ReaderTest, ColourTableIsReadRightBehindTheHeaderWhereverOffBitsPoints) {
    BmpBuilder bmp = MakeBmp(3, 2, 4);
    // The table is 16 * 4 = 64 bytes, so offBits below becomes 14 + 40 + 64 = 118, the first byte
    // of the gap. Three 4-bit pixels make a 4-byte row, so the picture takes just the first 8 gap
    // bytes.
    bmp.gap.assign(64, 0x55);
    // Pixels are looked for at the gap: they come out as 0x55, while the
    // table is still the one behind the header.
    bmp.offBits = static_cast<DWORD>(kBmpFileHeaderSize + kBmpInfoHeaderSize + 16 * sizeof(RGBQUAD));
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.table(16), ReservedCleared(bmp.colors));
    EXPECT_EQ(result.pixels(), std::vector<BYTE>(8, 0x55));
}

TEST_F(ReaderTest, ShortClrUsedStillReadsTheFullTableWithWhateverFollows) {
    BmpBuilder bmp = MakeBmp(4, 2, 4);
    bmp.info.biClrUsed = 2;
    bmp.colors.resize(2);
    bmp.gap.assign(64, 0);
    // Each gap byte differs from the others, so its value tells its place. Table entry i from 2 on
    // starts at gap byte 4 * (i - 2); entry 15 starts at byte 52, which holds 0xA0 + 52 = 0xD4.
    for (std::size_t i = 0; i < bmp.gap.size(); ++i) bmp.gap[i] = static_cast<BYTE>(0xA0 + i);
    // No palette is asked for, because making one would clear the reserved bytes 0xA3 and 0xD7
    // expected below.
    ReadResult result(dir_.Write("a.bmp", bmp), false);
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.header().biClrUsed, 2u);
    const std::vector<RGBQUAD> table = result.table(16);
    EXPECT_EQ(table[0], bmp.colors[0]);
    EXPECT_EQ(table[1], bmp.colors[1]);
    EXPECT_EQ(table[2], (RGBQUAD{0xA0, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(table[15], (RGBQUAD{0xD4, 0xD5, 0xD6, 0xD7}));
    // The DIB section takes only the two listed colours.
    EXPECT_EQ(result.bitmap->colors[1], bmp.colors[1]);
    EXPECT_EQ(result.bitmap->colors[2], RGBQUAD{});
}

// ---------------------------------------------------------------------------
// The palette.

TEST_F(ReaderTest, PaletteMirrorsTheTableAndClearsItsReservedBytes) {
    for (WORD bitCount : {1, 4, 8}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits");
        const BmpBuilder bmp = MakeBmp(3, 2, bitCount);
        const long before = GdiObjectCount();
        ReadResult result(dir_.Write("a.bmp", bmp));
        ASSERT_EQ(result.code, kBmpOk);
        // One palette and one DIB section, both still held by result.
        EXPECT_EQ(GdiObjectCount(), before + 2);
        ASSERT_NE(result.palette, nullptr);
        const std::size_t count = std::size_t{1} << bitCount;
        ASSERT_EQ(result.palette->entries.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const RGBQUAD& color = bmp.colors[i];
            const PALETTEENTRY& entry = result.palette->entries[i];
            // The two structures store their colours in opposite order. The builder gives each
            // channel of an entry a different value from entry 1 on, so a swapped red and blue
            // would be noticed.
            EXPECT_EQ(entry.peRed, color.rgbRed) << i;
            EXPECT_EQ(entry.peGreen, color.rgbGreen) << i;
            EXPECT_EQ(entry.peBlue, color.rgbBlue) << i;
            EXPECT_EQ(entry.peFlags, PC_RESERVED) << i;
            // The file has 0x80 | i in the reserved byte, so the 0 here is the reader's doing.
            EXPECT_EQ(result.info->bmiColors[i], (RGBQUAD{color.rgbBlue, color.rgbGreen, color.rgbRed, 0}))
                << i;
        }
    }
}

TEST_F(ReaderTest, WithoutPaletteParameterNoPaletteIsMadeAndReservedBytesStay) {
    const BmpBuilder bmp = MakeBmp(3, 2, 8);
    const long before = GdiObjectCount();
    ReadResult result(dir_.Write("a.bmp", bmp), false);
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(GdiObjectCount(), before + 1) << "only the DIB section";
    EXPECT_EQ(result.table(256), bmp.colors);
    // The DIB section gets the colours with their reserved bytes too. Clearing them therefore
    // belongs to making a palette and not to reading the table.
    EXPECT_EQ(result.bitmap->colors, bmp.colors);
}

TEST_F(ReaderTest, HighColourPicturesHandBackANullPalette) {
    for (WORD bitCount : {16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits");
        BITMAPINFO* info = nullptr;
        void* bits = nullptr;
        HBITMAP bitmap = nullptr;
        // Starts as a non-null value to show that success writes a null palette. A failed read, by
        // contrast, leaves the variable as it was.
        HPALETTE palette = reinterpret_cast<HPALETTE>(std::uintptr_t{0x4000});
        const std::string path = dir_.Write("a.bmp", MakeBmp(3, 2, bitCount));
        ASSERT_EQ(ReadBmpFile(path.c_str(), &info, &bits, &bitmap, &palette), kBmpOk);
        EXPECT_EQ(palette, nullptr);
        EXPECT_TRUE(bitmap->colors.empty());
        // ReadBmpFile was called directly, so the block and the bitmap belong to this test and are
        // released by hand. There is no palette to delete.
        FreeBmpInfo(info);
        DeleteObject(bitmap);
    }
}

// ---------------------------------------------------------------------------
// Pixels.

TEST_F(ReaderTest, UncompressedPixelsAreTheFileBytesInFileRowOrder) {
    for (WORD bitCount : {1, 4, 8, 16, 24, 32}) {
        for (LONG height : {3, -3}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, height " << height);
            const BmpBuilder bmp = MakeBmp(7, height, bitCount);
            ReadResult result(dir_.Write("a.bmp", bmp));
            ASSERT_EQ(result.code, kBmpOk);
            // The pointer handed over leads into the bitmap's own pixels and is not a separate
            // copy, so it must not be used once the bitmap is deleted.
            EXPECT_EQ(result.bits, result.bitmap->pixels.get());
            // The rows are not reordered for either direction: the same bytes come back for height
            // 3 and -3, and only the bitmap's view of which row is the top one changes.
            EXPECT_EQ(result.pixels(), bmp.pixels);
            EXPECT_EQ(result.bitmap->width(), 7);
            EXPECT_EQ(result.bitmap->height(), 3);
            EXPECT_EQ(result.bitmap->topDown(), height < 0);
            EXPECT_EQ(result.bitmap->header.biBitCount, bitCount);
            EXPECT_EQ(result.bitmap->rowSize, RowBytes(7, bitCount));
            // The first stored row is the bottom row of a bottom-up picture
            // and the top row of a top-down one.
            EXPECT_EQ(result.bitmap->row(height < 0 ? 0 : 2), result.bitmap->pixels.get());
        }
    }
}

TEST_F(ReaderTest, PixelsAreReadFromOffBitsPastAGap) {
    BmpBuilder bmp = MakeBmp(3, 2, 24);
    // The pixel bytes count up from 1, so starting even one byte too early would bring in a 0xEE.
    bmp.gap.assign(300, 0xEE);
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.pixels(), bmp.pixels);
}

TEST_F(ReaderTest, RleFilesAreDecodedIntoTheBitmap) {
    ReadResult rle8(dir_.Write("a.bmp", SmallRle8()));
    ASSERT_EQ(rle8.code, kBmpOk);
    EXPECT_EQ(rle8.pixels(), kSmallRle8Picture);
    ReadResult rle4(dir_.Write("b.bmp", SmallRle4()));
    ASSERT_EQ(rle4.code, kBmpOk);
    EXPECT_EQ(rle4.pixels(), kSmallRle4Picture);
    EXPECT_EQ(rle4.header().biCompression, BI_RGB);
}

// In each case the data size falls back to what the file holds from the pixel offset on, here the
// 12 stream bytes. With 0xFFFFFFFF, adding the offset in 32 bits would wrap to a small number and
// pass a careless range check.
TEST_F(ReaderTest, RleDataSizeComesFromTheFileWhenSizeImageIsZeroOrTooLarge) {
    for (DWORD sizeImage : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << "biSizeImage " << sizeImage);
        BmpBuilder bmp = SmallRle8();
        bmp.info.biSizeImage = sizeImage;
        ReadResult result(dir_.Write("a.bmp", bmp));
        ASSERT_EQ(result.code, kBmpOk);
        EXPECT_EQ(result.pixels(), kSmallRle8Picture);
    }
}

TEST_F(ReaderTest, RleSizeImageSmallerThanTheStreamEndsTheStreamThere) {
    BmpBuilder bmp = SmallRle8();
    // Those 4 bytes are 3 7 0 0. The stream then has no end-of-bitmap code, which is no error: the
    // second row just stays 0.
    bmp.info.biSizeImage = 4;  // the run and the end of line only
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.pixels(), (std::vector<BYTE>{7, 7, 7, 0, 0, 0, 0, 0}));
}

TEST_F(ReaderTest, RleFileCutInsideItsStreamKeepsWhatWasThere) {
    BmpBuilder bmp = SmallRle8();
    // With 0 the reader goes by the bytes actually there. Unlike uncompressed pixels, a stream
    // that stops early still gives a picture and kBmpOk.
    bmp.info.biSizeImage = 0;
    bmp.cutAt = bmp.PixelOffset() + 8;  // inside the absolute run: 1 2 come, 3 does not
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.pixels(), (std::vector<BYTE>{7, 7, 7, 0, 1, 2, 0, 0}));
}

TEST_F(ReaderTest, RleOffBitsPastTheEndGivesAnEmptyPicture) {
    BmpBuilder bmp = SmallRle4();
    bmp.offBits = 100000;
    ReadResult result(dir_.Write("a.bmp", bmp));
    ASSERT_EQ(result.code, kBmpOk);
    // No stream bytes are left to decode, so both 4-byte rows keep their initial zeros and the
    // read still succeeds.
    EXPECT_EQ(result.pixels(), std::vector<BYTE>(8, 0));
}

// ---------------------------------------------------------------------------
// Admission: the picture the headers claim is judged before anything is
// allocated, on the file whose pixels are then read.

// A run-length picture of any size in a few bytes: its stream only ends it.
BmpBuilder HeaderOnlyRle8(LONG width, LONG height) {
    // Built from a 1 x 1 picture so that the 256-entry table is there. The file is 14 + 40 + 1024
    // + 2 = 1080 bytes long, whatever size it claims.
    BmpBuilder bmp = WithSize(MakeBmp(1, 1, 8), width, height);
    bmp.info.biCompression = BI_RLE8;
    bmp.pixels = {0, 1};  // end of bitmap
    bmp.info.biSizeImage = 2;
    return bmp;
}

struct AdmissionCase {
    const char* name;
    BmpBuilder (*make)();
    // The answer the admission callback gives; a false must come back from the reader as
    // kBmpTooLarge.
    bool admitted;
    int expected;
    // What the callback must see in the header it is shown, with the height still carrying its
    // sign.
    LONG width, height;
    WORD bitCount;
};

const AdmissionCase kAdmissionCases[] = {
    {"AdmittedPictureIsRead", [] { return MakeBmp(3, 2, 24); }, true, kBmpOk, 3, 2, 24},
    {"RefusedPictureIsTooLarge", [] { return MakeBmp(3, 2, 24); }, false, kBmpTooLarge, 3, 2, 24},
    {"TopDownHeightAsTheFileGivesIt", [] { return WithSize(MakeBmp(3, 2, 8), 3, -2); }, false, kBmpTooLarge, 3, -2, 8},
    // 32768 x 32768 at 8 bits: a GiB for the section and as much to decode into.
    {"HeaderOnlyRleOfFullSideRefused", [] { return HeaderOnlyRle8(32768, 32768); }, false, kBmpTooLarge, 32768, 32768, 8},
};

class ReaderAdmissionTest : public ReaderTest, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(ReaderAdmissionTest, JudgesTheClaimedSizeBeforeAnythingIsAllocated) {
    const AdmissionCase& c = GetParam();
    const std::string path = dir_.Write("a.bmp", c.make());
    const long objectsBefore = GdiObjectCount();
    int asked = 0;
    // Begins as a value no count can have, so a callback that was never called cannot look like
    // one called at the right time.
    long objectsWhenAsked = -1;
    BITMAPINFOHEADER claimed{};
    // A fixed block allocated before the answer would fail the read.
    platform::FailNextFixedAllocations(c.admitted ? 0 : 1);
    // Runs inside ReadBmpFile. It copies the header, as the reader's own need not outlive the
    // call, and notes how many GDI objects exist at that moment; equal to the count before the
    // read means none had been created yet.
    const BmpAdmission admit = [&](const BITMAPINFOHEADER& header) {
        ++asked;
        claimed = header;
        objectsWhenAsked = GdiObjectCount();
        return c.admitted;
    };
    BITMAPINFO* const infoBefore = reinterpret_cast<BITMAPINFO*>(std::uintptr_t{0x1000});
    BITMAPINFO* info = infoBefore;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    const int code = ReadBmpFile(path.c_str(), &info, &bits, &bitmap, &palette, admit);
    EXPECT_EQ(code, c.expected);
    // Exactly once: the reader neither skips the question nor repeats it, whatever the answer.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(objectsWhenAsked, objectsBefore);
    EXPECT_EQ(claimed.biWidth, c.width);
    EXPECT_EQ(claimed.biHeight, c.height);
    EXPECT_EQ(claimed.biBitCount, c.bitCount);
    // Success passes ownership to this test, so the three are released here to satisfy the
    // fixture's count.
    if (code == kBmpOk) {
        EXPECT_EQ(info->bmiHeader.biWidth, c.width);
        FreeBmpInfo(info);
        DeleteObject(bitmap);
        DeleteObject(palette);
    } else {
        EXPECT_EQ(info, infoBefore) << "a refused picture hands over nothing";
        EXPECT_EQ(bitmap, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Claims, ReaderAdmissionTest, ::testing::ValuesIn(kAdmissionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, FilesTheReaderRefusesOnItsOwnAreNotPutToTheAdmission) {
    for (const BmpBuilder& bmp : {WithBitCount(MakeBmp(2, 2, 24), 7), WithHeaderSize(MakeBmp(2, 2, 24), 64)}) {
        bool asked = false;
        // The callback would admit the picture and leaves a mark when called. A bad bit depth or
        // header size must therefore be found first, and it keeps its own code.
        ReadResult result(dir_.Write("a.bmp", bmp), true, [&](const BITMAPINFOHEADER&) { return asked = true; });
        EXPECT_EQ(result.code, kBmpUnsupported);
        EXPECT_FALSE(asked);
    }
}

// The name comes to mean another file between the check and the decode: the
// pixels read are still those of the file whose headers were judged.
TEST_F(ReaderTest, FileSwappedUnderItsNameAfterAdmissionIsNotWhatIsRead) {
    const BmpBuilder small = MakeBmp(3, 2, 24);
    const std::string path = dir_.Write("dial.bmp", small);
    const std::string huge = dir_.Write("huge.bmp", HeaderOnlyRle8(32768, 16384));
    // An open descriptor stays with the file it was opened on. When rename puts another file under
    // the name, reads through this one still reach the small picture.
    std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path.c_str());
    ASSERT_TRUE(file);
    const BmpAdmission swapThenAdmitSmall = [&](const BITMAPINFOHEADER& header) {
        // The swap happens inside the callback, after the headers were read and before the pixels
        // are. A reader that went back to the name at this point would decode the huge file.
        EXPECT_EQ(::rename(huge.c_str(), path.c_str()), 0);
        return header.biWidth == 3;
    };
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    // This overload takes the file already opened, so no name is passed that could be looked up
    // again.
    ASSERT_EQ(ReadBmpFile(*file, &info, &bits, &bitmap, nullptr, swapThenAdmitSmall), kBmpOk);
    EXPECT_EQ(info->bmiHeader.biWidth, 3);
    EXPECT_EQ(info->bmiHeader.biHeight, 2);
    const auto* pixels = static_cast<const BYTE*>(bits);
    EXPECT_EQ(std::vector<BYTE>(pixels, pixels + small.pixels.size()), small.pixels);
    FreeBmpInfo(info);
    DeleteObject(bitmap);
    // The swapped-in picture is 32768 * 16384 = 536,870,912 bytes, exactly 512 MiB, and still
    // within the limit. Its success proves that the swap took place and that the small picture
    // came from the earlier file.
    EXPECT_EQ(ReadResult(path).code, kBmpOk) << "the name reads as the swapped-in file";
    EXPECT_EQ(ReadResult(path, true, [](const BITMAPINFOHEADER& h) { return h.biWidth == 3; }).code, kBmpTooLarge);
}

// A file swapped between its opening and its first read, by name.
TEST_F(ReaderTest, ReadingByNameJudgesAndDecodesTheFileItOpened) {
    const std::string path = dir_.Write("dial.bmp", MakeBmp(3, 2, 24));
    const std::string huge = dir_.Write("huge.bmp", HeaderOnlyRle8(32768, 16384));
    // The hook fires during the read on the next line, so the paths it captures by reference are
    // still alive. A reader that opened the name once for the headers and again for the pixels
    // would get two different files.
    platform::RunAfterNextOpen([&] { EXPECT_EQ(::rename(huge.c_str(), path.c_str()), 0); });
    ReadResult result(path, true, [](const BITMAPINFOHEADER& h) { return h.biWidth == 3; });
    // Had the huge file been judged, its width of 32768 would have failed the admission with
    // kBmpTooLarge.
    ASSERT_EQ(result.code, kBmpOk);
    EXPECT_EQ(result.header().biWidth, 3);
}

// ---------------------------------------------------------------------------
// The BMP Suite: every file gives its expected result without crashing.

struct SuiteCase {
    // Path below the suite's folder, with forward slashes; ListsEveryFileOfTheSuite builds its
    // names in the same form to compare them.
    const char* file;
    int expected;
};

constexpr int kOk = kBmpOk;
constexpr int kUnsupported = kBmpUnsupported;

// Each result holds with and without a palette parameter. kOk promises only that the read succeeds
// with a block describing uncompressed pixels; the colours and pixels are not compared in the
// table's test.
const SuiteCase kSuiteCases[] = {
    {"g/pal1.bmp", kOk},
    {"g/pal1bg.bmp", kOk},
    {"g/pal1wb.bmp", kOk},
    {"g/pal4.bmp", kOk},
    {"g/pal4gs.bmp", kOk},
    {"g/pal4rle.bmp", kOk},
    {"g/pal8-0.bmp", kOk},
    {"g/pal8.bmp", kOk},
    {"g/pal8gs.bmp", kOk},
    {"g/pal8nonsquare.bmp", kOk},
    {"g/pal8os2.bmp", kUnsupported},  // 12-byte core header
    {"g/pal8rle.bmp", kOk},
    {"g/pal8topdown.bmp", kOk},
    {"g/pal8v4.bmp", kOk},
    {"g/pal8v5.bmp", kOk},
    {"g/pal8w124.bmp", kOk},
    {"g/pal8w125.bmp", kOk},
    {"g/pal8w126.bmp", kOk},
    {"g/rgb16-565.bmp", kUnsupported},
    {"g/rgb16-565pal.bmp", kUnsupported},
    {"g/rgb16.bmp", kOk},
    {"g/rgb16bfdef.bmp", kUnsupported},
    {"g/rgb24.bmp", kOk},
    {"g/rgb24pal.bmp", kOk},
    {"g/rgb32.bmp", kOk},
    {"g/rgb32bf.bmp", kUnsupported},
    {"g/rgb32bfdef.bmp", kUnsupported},
    {"q/pal1huffmsb.bmp", kUnsupported},  // OS/2 2.x header
    {"q/pal1p1.bmp", kOk},
    {"q/pal2.bmp", kUnsupported},
    {"q/pal2color.bmp", kUnsupported},
    {"q/pal4rlecut.bmp", kOk},
    {"q/pal4rletrns.bmp", kOk},
    {"q/pal8offs.bmp", kOk},
    {"q/pal8os2-hs.bmp", kUnsupported},
    {"q/pal8os2-sz.bmp", kUnsupported},
    {"q/pal8os2sp.bmp", kUnsupported},
    {"q/pal8os2v2-16.bmp", kUnsupported},
    {"q/pal8os2v2-40sz.bmp", kOk},
    {"q/pal8os2v2-sz.bmp", kUnsupported},
    {"q/pal8os2v2.bmp", kUnsupported},
    {"q/pal8oversizepal.bmp", kOk},
    {"q/pal8rlecut.bmp", kOk},
    {"q/pal8rletrns.bmp", kOk},
    {"q/rgb16-231.bmp", kUnsupported},
    {"q/rgb16-3103.bmp", kUnsupported},
    {"q/rgb16faketrns.bmp", kOk},
    {"q/rgb24jpeg.bmp", kUnsupported},
    {"q/rgb24largepal.bmp", kOk},
    {"q/rgb24lprof.bmp", kOk},  // V5 header, BI_RGB: its linked profile is ignored
    {"q/rgb24png.bmp", kUnsupported},
    {"q/rgb24rle24.bmp", kUnsupported},
    {"q/rgb32-111110.bmp", kUnsupported},
    {"q/rgb32-7187.bmp", kUnsupported},
    {"q/rgb32-xbgr.bmp", kUnsupported},
    {"q/rgb32fakealpha.bmp", kOk},
    {"q/rgb32h52.bmp", kUnsupported},
    {"q/rgba16-1924.bmp", kUnsupported},
    {"q/rgba16-4444.bmp", kUnsupported},
    {"q/rgba16-5551.bmp", kUnsupported},
    {"q/rgba32-1.bmp", kUnsupported},
    {"q/rgba32-1010102.bmp", kUnsupported},
    {"q/rgba32-2.bmp", kUnsupported},
    {"q/rgba32-61754.bmp", kUnsupported},
    {"q/rgba32-81284.bmp", kUnsupported},
    {"q/rgba32abf.bmp", kUnsupported},
    {"q/rgba32h56.bmp", kUnsupported},
    {"q/rgba64.bmp", kUnsupported},
    {"b/badbitcount.bmp", kUnsupported},
    {"b/badbitssize.bmp", kOk},     // biSizeImage is not used for uncompressed pixels
    {"b/baddens1.bmp", kOk},
    {"b/baddens2.bmp", kOk},
    {"b/badfilesize.bmp", kOk},     // bfSize is not examined
    {"b/badheadersize.bmp", kUnsupported},
    {"b/badpalettesize.bmp", kOk},  // biClrUsed cut to 256
    {"b/badplanes.bmp", kOk},       // biPlanes is not examined
    {"b/badrle.bmp", kOk},          // runs past the buffer are clipped
    {"b/badrle4.bmp", kOk},
    {"b/badrle4bis.bmp", kOk},
    {"b/badrle4ter.bmp", kOk},
    {"b/badrlebis.bmp", kOk},
    {"b/badrleter.bmp", kOk},
    {"b/badwidth.bmp", kBmpDibFailed},
    {"b/pal8badindex.bmp", kOk},    // indices beyond the palette are only values
    {"b/reallybig.bmp", kBmpDibFailed},
    {"b/rgb16-880.bmp", kUnsupported},
    {"b/rletopdown.bmp", kUnsupported},
    {"b/shortfile.bmp", kBmpReadFailed},
};

void PrintTo(const SuiteCase& c, std::ostream* out) { *out << c.file; }

std::string SuitePath(const std::string& file) { return (bmpsuite::Folder() / file).string(); }

class BmpSuiteTest : public ReaderTest, public ::testing::WithParamInterface<SuiteCase> {};

TEST_P(BmpSuiteTest, GivesItsExpectedResult) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const SuiteCase& c = GetParam();
    // Both ways must give the same code, as the palette parameter does not decide whether a file
    // is accepted.
    for (bool wantPalette : {true, false}) {
        ReadResult result(SuitePath(c.file), wantPalette);
        EXPECT_EQ(result.code, c.expected) << BmpErrorText(result.code);
        if (result.code == kBmpOk) {
            EXPECT_EQ(result.header().biCompression, BI_RGB);
            EXPECT_EQ(result.header().biSizeImage, result.bitmap->imageSize);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteTest, ::testing::ValuesIn(kSuiteCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // GoogleTest allows only letters, digits and underscores in a name,
                             // so g/pal8-0.bmp becomes g_pal8_0_bmp. Two files that differ only in
                             // the replaced characters would clash. The cast keeps isalnum from
                             // getting a negative value, which is undefined.
                             std::replace_if(name.begin(), name.end(),
                                             [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                                             '_');
                             return name;
                         });

// The suite draws the same picture uncompressed and run-length encoded.
TEST_F(ReaderTest, RleSuitePicturesDecodeToTheirUncompressedTwins) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    for (const auto& [rle, plain] : {std::pair{"g/pal8rle.bmp", "g/pal8.bmp"}, std::pair{"g/pal4rle.bmp", "g/pal4.bmp"}}) {
        ReadResult encoded(SuitePath(rle));
        ReadResult uncompressed(SuitePath(plain));
        ASSERT_EQ(encoded.code, kBmpOk) << rle;
        ASSERT_EQ(uncompressed.code, kBmpOk) << plain;
        // pixels() copies whole rows, so the padding at the end of each row takes part in the
        // comparison too.
        EXPECT_EQ(encoded.pixels(), uncompressed.pixels()) << rle;
    }
}

TEST(BmpSuiteTable, ListsEveryFileOfTheSuite) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    std::vector<std::string> listed;
    // Only one direction is checked here. A listed file that is absent shows up in
    // GivesItsExpectedResult instead, since it reads as kBmpNotFound and no row expects that.
    for (const SuiteCase& c : kSuiteCases) listed.emplace_back(c.file);
    for (const char* folder : {"g", "q", "b"}) {
        const std::filesystem::path dir = SuitePath(folder);
        // Asserted first because directory_iterator throws when the folder does not exist.
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        // Every entry directly in the folder counts, whatever its extension, so any extra file put
        // there needs a row in the table.
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string file = std::string(folder) + "/" + entry.path().filename().string();
            EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end())
                << file << " has no expected result";
        }
    }
}

}  // namespace
