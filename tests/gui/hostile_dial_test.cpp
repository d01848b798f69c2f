// Dials that attack the clock window: a name that is no regular file, a file
// swapped under its name while it loads, a few bytes claiming a picture of
// many GiB. Each fails at once as a picture that cannot be read, or loads
// the very file that was judged.
#include "clock_test_support.h"

#include "bmp_builder.h"
#include "file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace clocktest {
namespace {

const QString kAskAbort = QStringLiteral("画像の読込|画像の読込に失敗しました。\n中断しますか。");

bool FaceImageEmpty(const TForm1& f) {
    return !f.BmpInfo && !f.BmpBits && !f.BmpHandle && !f.PalHandle && !f.Region;
}

// A load that would wait for a writer ends the test program instead of
// hanging it.
class HangGuard {
public:
    HangGuard() { ::alarm(kSeconds); }
    ~HangGuard() { ::alarm(0); }

private:
    static constexpr unsigned kSeconds = 30;
};

std::string Fifo(const bmptest::TempDir& dir, const char* name) {
    const std::string path = dir.Path(name);
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

std::string Socket(const bmptest::TempDir& dir, const char* name) {
    const std::string path = dir.Path(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the name stays
    return bound ? path : std::string();
}

std::string Folder(const bmptest::TempDir& dir, const char* name) {
    const std::string path = dir.Path(name);
    return ::mkdir(path.c_str(), 0700) == 0 ? path : std::string();
}

// A run-length picture of any size in a few bytes: its stream only ends it.
bmptest::BmpBuilder HeaderOnlyRle8(int width, int height) {
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(1, 1, 8);
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    bmp.info.biCompression = BI_RLE8;
    bmp.pixels = {0, 1};  // end of bitmap
    bmp.info.biSizeImage = 2;
    return bmp;
}

struct NotAFileCase {
    const char* name;
    std::string (*make)(const bmptest::TempDir&);
};

// Whatever its name says: the PNG and SVG dials are told apart by what the
// file holds, so every extension reaches the same opening.
const NotAFileCase kNotAFileCases[] = {
    {"FifoNamedBmp", [](const bmptest::TempDir& d) { return Fifo(d, "dial.bmp"); }},
    {"FifoNamedPng", [](const bmptest::TempDir& d) { return Fifo(d, "dial.png"); }},
    {"FifoNamedSvg", [](const bmptest::TempDir& d) { return Fifo(d, "dial.svg"); }},
    {"FifoWithoutExtension", [](const bmptest::TempDir& d) { return Fifo(d, "dial"); }},
    {"Socket", [](const bmptest::TempDir& d) { return Socket(d, "dial.bmp"); }},
    {"Folder", [](const bmptest::TempDir& d) { return Folder(d, "dial.bmp"); }},
    {"CharacterDevice", [](const bmptest::TempDir&) { return std::string("/dev/zero"); }},
};

class NotAFileDial : public ClockTest, public ::testing::WithParamInterface<NotAFileCase> {
protected:
    bmptest::TempDir dir_;
};

TEST_P(NotAFileDial, StartUpFailsAtOnceAndAsksAsAfterAnyFailedLoad) {
    const std::string path = GetParam().make(dir_);
    ASSERT_FALSE(path.empty());
    Boxes boxes(IDNO);
    const HangGuard guard;
    TForm1& f = Start(IniFor(path));
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_EQ(f.size(), QSize(TForm1::kLayoutWidth, TForm1::kLayoutHeight));
    ASSERT_EQ(boxes.messages.size(), 1) << "the start-up question";
    EXPECT_EQ(boxes.messages[0], kAskAbort);
}

// As the settings dialog's Apply reloads it.
TEST_P(NotAFileDial, ReloadFailsAtOnceAndKeepsTheClockRunning) {
    const std::string path = GetParam().make(dir_);
    ASSERT_FALSE(path.empty());
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    ASSERT_NE(f.BmpHandle, nullptr);
    f.FreeImage();
    f.Settings.FileName = path;
    const HangGuard guard;
    EXPECT_EQ(f.LoadImage(), 1);
    EXPECT_TRUE(FaceImageEmpty(f));
    f.Timer1Timer();
    EXPECT_TRUE(boxes.exceptions.isEmpty()) << boxes.exceptions.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dials, NotAFileDial, ::testing::ValuesIn(kNotAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HostileBmpDial : public ClockTest {
protected:
    bmptest::TempDir dir_;
};

// The file is swapped for one claiming 32768 x 16384 right after the clock
// opens it: the size judged and the pixels decoded are both the small one's.
TEST_F(HostileBmpDial, FileSwappedUnderItsNameWhileLoadingIsLoadedAsOpened) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    f.FreeImage();
    const std::string dial = dir_.Write("dial.bmp", bmptest::MakeBmp(30, 20, 24));
    const std::string huge = dir_.Write("huge.bmp", HeaderOnlyRle8(32768, 16384));
    f.Settings.FileName = dial;
    bool swapped = false;
    platform::RunAfterNextOpen([&] { swapped = std::rename(huge.c_str(), dial.c_str()) == 0; });
    ASSERT_EQ(f.LoadImage(), 0);
    EXPECT_TRUE(swapped);
    ASSERT_NE(f.BmpInfo, nullptr);
    EXPECT_EQ(f.BmpInfo->bmiHeader.biWidth, 30);
    EXPECT_EQ(f.BmpInfo->bmiHeader.biHeight, 20);
    EXPECT_EQ(f.size(), QSize(30, 20));
}

TEST_F(HostileBmpDial, HugeClaimFailsSayingItsFaceDoesNotFitInMemory) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    f.FreeImage();
    f.Settings.FileName = dir_.Write("huge.bmp", HeaderOnlyRle8(32768, 16384));
    testing::internal::CaptureStderr();
    const int loaded = f.LoadImage();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_NE(said.find("velmorin: " + f.Settings.FileName + ": the face of this picture does not fit in memory\n"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace clocktest
