// What the INI model holds: the file's bytes and little more, whatever its
// lines are. Every allocation of this program is counted, so the peak of a
// read, a few writes and a save is measured in process.
#include "inifile.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

// Set up at compile time, so the counters are ready before other static initialisers call operator
// new.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Counts what malloc really set aside, which can be more than was asked for; Uncounted reads the
// same figure, so the two balance. A size of 0 becomes 1 because malloc(0) may return null, which
// would look like a lack of memory.
void* Counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes;
    // A failed exchange reloads peak, so the loop ends when this value is stored or another thread
    // has stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
    return p;
}

void Uncounted(void* p) noexcept {
    if (!p) return;
    // Must be read before free, while the block still exists.
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

namespace fs = std::filesystem;

struct MemoryCase {
    const char* name;
    std::string line;  // repeated to fill the file
};

std::ostream& operator<<(std::ostream& os, const MemoryCase& c) { return os << c.name; }

// Very short lines make any cost per line stand out: a file of blank lines has about a million, so
// keeping just 8 bytes for each would take 8 MiB.
const MemoryCase kMemoryCases[] = {
    {"BlankLines", "\n"},
    {"CrlfBlankLines", "\r\n"},
    {"Comments", "; a note\n"},
    {"KeyLines", "K=1\n"},
    {"ForeignSections", "[S]\n"},
};

class ProfileMemory : public ::testing::TestWithParam<MemoryCase> {};

constexpr std::size_t kFileBytes = std::size_t{1} << 20;
// The clock's own lines, the path and the bookkeeping of one object.
constexpr std::size_t kAllowance = std::size_t{64} << 10;

TEST_P(ProfileMemory, HoldsTheFileAndLittleMoreWhileReadWrittenAndSaved) {
    const std::string& line = GetParam().line;
    std::string text = "[VELMORIN]\nFILENAME=a.bmp\n";
    text.reserve(kFileBytes + line.size());
    while (text.size() < kFileBytes) text += line;
    const std::string path = (fs::path(::testing::TempDir()) / ("velmorin-memory-" + std::to_string(getpid()) + ".INI")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::size_t size = text.size();
    // Gives the buffer back, which clear() would not do; otherwise the text would count in the
    // baseline.
    std::string().swap(text);

    const std::size_t before = liveBytes;
    // Starts the peak at the baseline, so the difference below cannot go under zero.
    peakBytes = before;
    {
        platform::TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("VELMORIN", "FILENAME", ""), "a.bmp");
        EXPECT_EQ(ini.ReadInteger("VELMORIN", "SCALE", 100), 100);
        ini.WriteString("VELMORIN", "FILENAME", "b.bmp");
        ini.WriteInteger("VELMORIN", "SCALE", 150);
        ini.WriteInteger("VELMORIN", "OPACITY", 80);
        ini.UpdateFile();
    }
    const std::size_t held = peakBytes - before;
    // For the blank lines the size is 1048576 bytes, so the limit is 1114112.
    EXPECT_LE(held, size + kAllowance) << "a file of " << size << " bytes of " << GetParam().name
                                       << " took " << held << " bytes at its peak";
    // Read from the path after ini is gone, so the value must have reached the disk.
    EXPECT_EQ(platform::ReadProfileString(path, "VELMORIN", "SCALE", ""), "150");
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileMemory, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
