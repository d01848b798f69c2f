/*
 * Exercises raw memory blocks, a fixed block whose allocation can be made to fail, and bitmap
 * sections whose pixels must start as zero. Header turns the numbers of a DibCase into a
 * BITMAPINFO, and the parameterised test passes that to CreateDIBSection and takes the refusal
 * path or the size checks depending on the case's rowSize. The live object count is read before
 * the call so that both paths can show nothing stays behind. The injected failure is state that
 * outlives the call setting it, so the test that sets it also uses it up.
 */
#include "gdi.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

bool AllZero(const unsigned char* p, std::size_t size) {
    return std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

// Heap blocks and mapped blocks alike: the size asked for is there whole,
// zeroed when asked, and goes back with FreeBlock.
TEST(AllocateBlock, GivesWholeBlocksOfEverySize) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                             std::size_t{3} << 20, std::size_t{9} << 20, (std::size_t{17} << 20) + 3}) {
        for (bool zeroed : {false, true}) {
            unsigned char* block = platform::AllocateBlock(size, zeroed);
            // Size 0 is in the list too, so an empty block must still have an address of its own
            // rather than null.
            ASSERT_NE(block, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
            if (zeroed) {
                EXPECT_TRUE(AllZero(block, size)) << size;
            }
            // The fill has to follow the zero check, since it overwrites what that check reads.
            std::fill(block, block + size, 0xA5);  // every byte is writable
            platform::FreeBlock(block);
        }
    }
    platform::FreeBlock(nullptr);
}

// Sizes this close to SIZE_MAX wrap round to a small number when a few more bytes are added, so
// they show whether the size arithmetic is guarded before memory is requested.
TEST(AllocateBlock, RefusesSizesNoMemoryHolds) {
    EXPECT_EQ(platform::AllocateBlock(SIZE_MAX, true), nullptr);
    EXPECT_EQ(platform::AllocateBlock(SIZE_MAX - 8, false), nullptr);
}

TEST(FixedBlock, ZeroedBlocksAreZeroAndFailuresCanBeInjected) {
    const platform::FixedBlock block = platform::FixedBlock::AllocateZeroed(12345);
    ASSERT_TRUE(block);
    EXPECT_EQ(block.size(), 12345u);
    EXPECT_TRUE(AllZero(block.data(), block.size()));

    // One failure is armed and the next call consumes it; the call after that must succeed, which
    // also leaves nothing armed for later tests.
    platform::FailNextFixedAllocations(1);
    EXPECT_FALSE(platform::FixedBlock::AllocateZeroed(16));
    EXPECT_TRUE(platform::FixedBlock::AllocateZeroed(16));
}

BITMAPINFO Header(long long width, long long height, int bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info.bmiHeader.biClrUsed = bitCount <= 8 ? 1 : 0;  // the one entry BITMAPINFO holds
    return info;
}

struct DibCase {
    const char* name;
    long long width, height;
    int bitCount;
    // The bytes of one row after padding to a multiple of four: 5 pixels of 24 bits take 15 bytes,
    // so 16.
    std::size_t rowSize;  // 0: refused
};

void PrintTo(const DibCase& c, std::ostream* out) { *out << c.name; }

const DibCase kDibCases[] = {
    {"OnePixelOneBit", 1, 1, 1, 4},
    {"RowsArePaddedToFourBytes", 5, 3, 24, 16},
    {"TopDown", 7, -2, 8, 8},
    {"SixteenBits", 3, 2, 16, 8},
    {"ThirtyTwoBits", 3, 2, 32, 12},
    {"LargeEnoughToBeMapped", 3000, 1200, 24, 9000},
    {"ZeroWidth", 0, 4, 8, 0},
    {"NegativeWidth", -4, 4, 8, 0},
    {"ZeroHeight", 4, 0, 8, 0},
    {"UnknownBitCount", 4, 4, 2, 0},
    {"WiderThanTheLimit", kMaxDibSide + 1, 1, 1, 0},
    {"TallerThanTheLimit", 1, kMaxDibSide + 1, 1, 0},
    {"MostNegativeHeight", 1, INT32_MIN, 1, 0},
    {"MoreBytesThanTheLimit", 32768, 32768, 32, 0},
};

class CreateDibSectionTest : public testing::TestWithParam<DibCase> {};

TEST_P(CreateDibSectionTest, MakesZeroedMemoryOrRefuses) {
    const DibCase& c = GetParam();
    const BITMAPINFO info = Header(c.width, c.height, c.bitCount);
    const long live = GdiObjectCount();
    // Starts as a non-null value that is no real address, so the later comparison with the pixel
    // pointer proves the call wrote it.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP dib = CreateDIBSection(&info, DIB_RGB_COLORS, &bits);
    if (c.rowSize == 0) {
        EXPECT_EQ(dib, nullptr);
        EXPECT_EQ(GdiObjectCount(), live);
        return;
    }
    ASSERT_NE(dib, nullptr);
    // A negative height means rows stored top down; its size is the row count, so -2 with rows of
    // 8 bytes makes 16 bytes.
    const std::size_t rows = static_cast<std::size_t>(c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(dib->rowSize, c.rowSize);
    EXPECT_EQ(dib->imageSize, c.rowSize * rows);
    EXPECT_EQ(dib->header.biSizeImage, c.rowSize * rows);
    EXPECT_EQ(bits, dib->pixels.get());
    EXPECT_TRUE(AllZero(dib->pixels.get(), dib->imageSize));
    EXPECT_EQ(dib->topDown(), c.height < 0);
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_EQ(GdiObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Headers, CreateDibSectionTest, testing::ValuesIn(kDibCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
