// Hostile PNG and SVG dials loaded in a process of their own: its peak memory
// stays within the face's budget and a little more, and it ends in bounded
// time, whether the dial is refused or loads without what it must not decode.
#include "FaceMemory.h"
#include "bmp_builder.h"
#include "crafted_png.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The program's own floor (Qt, its offscreen platform, the libraries) and
// the buffer of a file within the 16 MiB cap, with room to spare.
constexpr std::uint64_t kSlack = std::uint64_t{96} << 20;

struct ProcessRun {
    bool ended = false;
    int status = 0;
    std::uint64_t peakBytes = 0;
    double seconds = 0;
};

ProcessRun LoadInItsOwnProcess(const std::string& file, const char* zoom) {
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(VELMORIN_LOAD_DIAL, VELMORIN_LOAD_DIAL, file.c_str(), zoom, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) return run;
    // A generous limit, checked often: the bound is far below it on a busy machine.
    const auto deadline = start + std::chrono::seconds(120);
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(child, &run.status, WNOHANG, &usage);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::wait4(child, &run.status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ended = WIFEXITED(run.status);
    run.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) << 10;
    return run;
}

// 771 KB: a hundred zTXt chunks each inflating to nearly 8 MB, the most
// libpng inflates for one chunk.
QByteArray PngTextBomb() { return pngtest::PngTextBomb(100, 7900000); }

QByteArray Svg(int side, const QByteArray& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           QByteArray::number(side) + "' height='" + QByteArray::number(side) + "'>" + body + "</svg>";
}

QByteArray Repeated(int count, const QByteArray& element) {
    QByteArray body;
    body.reserve(count * element.size());
    for (int i = 0; i < count; ++i) body += element;
    return body;
}

QByteArray ThreeMillionGroups() { return Svg(200, Repeated(3000000, "<g/>")); }

QByteArray TenEmbedded5000x5000Pngs() {
    QImage picture(5000, 5000, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 128, 255, 192));
    const QByteArray image = "<image width='200' height='200' xlink:href='data:image/png;base64," +
                             pngtest::PngOf(picture).toBase64() + "'/>";
    return Svg(200, Repeated(10, image));
}

QByteArray TwentyThousandTranslucentCircles() {
    std::mt19937 random(1);
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body += "<circle cx='" + QByteArray::number(random() % 2000) + "' cy='" +
                QByteArray::number(random() % 2000) + "' r='" + QByteArray::number(200 + random() % 800) +
                "' fill='red' fill-opacity='0.3'/>";
    return Svg(2000, body);
}

// Small in memory, but Qt's rasterizer takes time in the square of the rows
// a shape spans: 7 s to draw once here.
QByteArray TriangleOf180000Rows() {
    return Svg(7, "").replace("height='7'", "height='180000'").replace(
        "</svg>", "<path d='M1 0 L6 180000 L2 180000 z'/></svg>");
}

// 1000 x 1000, each of its 550 circles of a translucent gradient covering
// it: within the bound drawn at its own size, 25 times beyond
// it drawn five times as large.
QByteArray CirclesJustWithinTheBound() {
    return Svg(1000, "<defs><radialGradient id='g' cx='0.5' cy='0.5' r='0.5'><stop offset='0' stop-color='#f00'/>"
                     "<stop offset='1' stop-color='#00f' stop-opacity='0.2'/></radialGradient></defs>" +
                         Repeated(550, "<circle cx='500' cy='500' r='1000' fill='url(#g)'/>"));
}

struct MemoryCase {
    const char* name;
    const char* file;
    QByteArray (*bytes)();
    bool loads;                // without what it must not decode; else refused
    const char* zoom = nullptr;  // drawn this many times as large after the load
    double mostSeconds = 15;     // drawn whole, the zoomed one takes 7 s here, drawn smaller 0.8 s
};

class HostileDialProcessTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(HostileDialProcessTest, StaysWithinTheBudgetAndEndsInBoundedTime) {
    const MemoryCase& c = GetParam();
    bmptest::TempDir dir;
    const QByteArray bytes = c.bytes();
    const std::string file = dir.Write(c.file, {bytes.begin(), bytes.end()});
    const ProcessRun run = LoadInItsOwnProcess(file, c.zoom);
    ASSERT_TRUE(run.ended) << "did not end within two minutes";
    EXPECT_EQ(WEXITSTATUS(run.status), c.loads ? 0 : 1);
    EXPECT_LE(run.peakBytes, kFaceMemoryBudget + kSlack) << (run.peakBytes >> 20) << " MiB at its peak";
    EXPECT_LE(run.seconds, c.mostSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileDialProcessTest,
    ::testing::Values(MemoryCase{"PngTextBomb", "bomb.png", PngTextBomb, true},
                      MemoryCase{"PngChunkLongerThanTheFile", "cut.png", pngtest::PngChunkLongerThanTheFile, false},
                      MemoryCase{"SvgOfThreeMillionGroups", "groups.svg", ThreeMillionGroups, false},
                      MemoryCase{"SvgOfTenEmbeddedPngs", "pictures.svg", TenEmbedded5000x5000Pngs, false},
                      MemoryCase{"SvgTooCostlyToDraw", "circles.svg", TwentyThousandTranslucentCircles, false},
                      MemoryCase{"SvgShapeTooTallToDrawQuickly", "tall.svg", TriangleOf180000Rows, false, nullptr, 2},
                      MemoryCase{"SvgZoomedBeyondTheBoundIsDrawnSmaller", "zoomed.svg", CirclesJustWithinTheBound,
                                 true, "5", 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);  // for drawing the test's own pictures
    return RUN_ALL_TESTS();
}
