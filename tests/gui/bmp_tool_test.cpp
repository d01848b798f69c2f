// velmorin-bmp run as a dial author runs it: exit status, what it prints, and
// the pictures it writes, on bmpsuite files and on small files made here.
#include "bmp_builder.h"
#include "bmpsuite.h"
#include "little_endian.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// VELMORIN_BMP_TOOL has to expand to a string literal, because QStringLiteral builds its data at
// compile time. It names the program that RunTool starts.
const QString kTool = QStringLiteral(VELMORIN_BMP_TOOL);
const QString kSuite = QString::fromStdString(bmpsuite::Folder().string());

struct ToolRun {
    // Stays -1 when the tool hangs, crashes or cannot be started, so such a run matches none of
    // the exit codes 0 to 4 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and collects both output streams. The arguments go to the program as a
// list, with no shell between, so paths with spaces need no quoting.
ToolRun RunTool(const QStringList& args) {
    QProcess process;
    process.start(kTool, args);
    ToolRun run;
    // waitForFinished also returns false when the program could not be started. The exit status is
    // tested as well, because exitCode() means nothing after a crash. A tool still running after
    // 60 seconds is killed when process goes out of scope.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        run.err = QStringLiteral("tool did not finish normally");
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString Suite(const char* relative) { return kSuite + QLatin1Char('/') + QLatin1String(relative); }

// --- small BMP files made by the test --------------------------------------

// A BI_RGB file. pixels lists rows top first; each value is a colour index
// (1, 4, 8 bits, grey ramp table) or 0xRRGGBB (24 bits). A negative height
// stores the rows top-down.
QByteArray MakeBmp(int width, int height, int bitCount, const std::vector<std::uint32_t>& pixels) {
    // A negative height is passed on unchanged, so it reaches the header as the top-down mark; the
    // loops below work with its absolute value.
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(width, height, static_cast<WORD>(bitCount));
    // Spreads the grey levels evenly from 0 to 255: a table of 16 entries steps by 17, so entry 3
    // becomes 51. An empty table skips the loop, and with it the division by size - 1.
    for (std::size_t i = 0; i < bmp.colors.size(); ++i) {
        const auto grey = static_cast<BYTE>(i * 255 / (bmp.colors.size() - 1));
        bmp.colors[i] = {grey, grey, grey, 0};
    }
    const int rows = height < 0 ? -height : height;
    const std::size_t rowSize = bmptest::RowBytes(width, bitCount);
    // The 1 and 4 bit cases below OR their bits into the row, so whatever the builder put there
    // has to go first. This also leaves the padding at the end of each row zero.
    std::fill(bmp.pixels.begin(), bmp.pixels.end(), BYTE{0});
    for (int stored = 0; stored < rows; ++stored) {
        // With three rows stored bottom-up, file row 0 takes picture row 2 and file row 2 takes
        // picture row 0.
        const int y = height < 0 ? stored : rows - 1 - stored;  // picture row of this file row
        BYTE* row = bmp.pixels.data() + static_cast<std::size_t>(stored) * rowSize;
        for (int x = 0; x < width; ++x) {
            // The list must hold width times rows values; nothing here checks its length.
            const std::uint32_t v = pixels[std::size_t(y) * width + x];
            switch (bitCount) {
                // The leftmost pixel sits in the highest bit: x = 0 is shifted by 7, and x = 9
                // lands in byte 1 shifted by 6.
                case 1: row[x / 8] = static_cast<BYTE>(row[x / 8] | (v & 1) << (7 - x % 8)); break;
                // Two pixels share a byte, the even x in the high half: values 2 and 5 side by
                // side give 0x25.
                case 4: row[x / 2] = static_cast<BYTE>(row[x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = static_cast<BYTE>(v); break;
                // The format keeps blue first, so 0x102030 is stored as the bytes 30 20 10.
                case 24: platform::le::Store24(row + 3 * x, v); break;
            }
        }
    }
    const std::vector<BYTE> bytes = bmp.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Gives each test a temporary folder of its own, removed with the fixture, so fixed names such as
// out.png cannot clash between tests or survive from an earlier one.
class ToolTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder to write to.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Returns the full path to hand to the tool. The local QFile closes on return, which flushes
    // the bytes before the tool is started.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// --- exit status and the error line ----------------------------------------

struct ResultCase {
    // Becomes the last part of the test's name, so it must be unique within the table and use just
    // letters, digits and underscores.
    const char* what;
    const char* file;  // relative to the suite, or a tag for a made-up file
    int exitCode;
    int errorCode;        // 0 when the file reads
    const char* inOutput;  // a line part that must appear on standard output
};

class ToolResult : public ToolTest, public ::testing::WithParamInterface<ResultCase> {};

// Turns the tag into a path, runs the tool on it and checks exit status, standard error and
// standard output together. A file that reads must leave standard error empty; one that fails must
// give its error number there and must not also report result 0 on standard output.
TEST_P(ToolResult, ExitStatusAndErrorLineMatchTheReader) {
    const ResultCase& c = GetParam();
    QString path;
    const std::string tag = c.file;
    if (tag == "missing")
        path = Path("nothing-here.bmp");
    else if (tag == "folder")
        path = dir_.path();
    else if (tag == "fifo") {
        // Opening a pipe for reading normally blocks until somebody opens it for writing, and
        // nobody does here. A tool that waited would run into RunTool's time limit and come back
        // with -1 instead of 1.
        path = Path("fifo.bmp");
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    else if (tag == "short-not-bmp")
        path = Write("short.bmp", "XYZZY");
    else if (tag == "header-cut")
        path = Write("cut.bmp", MakeBmp(4, 4, 8, std::vector<std::uint32_t>(16)).left(30));
    else {
        // The skip sits in this branch so that the cases with made-up files still run when the
        // suite is not installed.
        VELMORIN_SKIP_WITHOUT_BMPSUITE();
        path = Suite(c.file);
    }

    const ToolRun run = RunTool({path});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (c.errorCode == 0) {
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("result: 0 (read)"))) << run.out.toStdString();
    } else {
        // Asks for a number, a colon, some text and the line end. The dot does not match a newline
        // and the pattern is not multiline, so a second line of text on standard error makes the
        // match fail.
        static const QRegularExpression errorLine(QStringLiteral("^error (\\d+): \\S.*\\n$"));
        const auto m = errorLine.match(run.err);
        // Fatal, because the captured number read next exists only after a match.
        ASSERT_TRUE(m.hasMatch()) << "stderr was: " << run.err.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), c.errorCode);
        EXPECT_FALSE(run.out.contains(QStringLiteral("result: 0")));
    }
    EXPECT_TRUE(run.out.contains(QLatin1String(c.inOutput)))
        << "missing \"" << c.inOutput << "\" in:\n" << run.out.toStdString();
}

// Error 2040 is shared by the three refused layouts: the core header, bit fields, and run-length
// data stored top-down. In info_header_cut the file is cut to 30 bytes; the 14 byte file header
// takes its share and leaves the 16 of 40 bytes named in the expected text.
INSTANTIATE_TEST_SUITE_P(
    Files, ToolResult,
    ::testing::Values(
        ResultCase{"pal8", "g/pal8.bmp", 0, 0, "bfType          0x4D42 \"BM\""},
        ResultCase{"pal8_size", "g/pal8.bmp", 0, 0, "picture         127 x 64, 8 bits per pixel, bottom-up"},
        ResultCase{"topdown", "g/pal8topdown.bmp", 0, 0, "biHeight        -64 (top-down)"},
        ResultCase{"rle4", "g/pal4rle.bmp", 0, 0, "biCompression   2 (BI_RLE4)"},
        ResultCase{"rgb24_no_palette", "g/rgb24.bmp", 0, 0, "palette         none"},
        ResultCase{"v5_header", "g/pal8v5.bmp", 0, 0, "biSize says BITMAPV5HEADER"},
        ResultCase{"core_header_refused", "g/pal8os2.bmp", 1, 2040, "BITMAPCOREHEADER"},
        ResultCase{"bitfields_refused", "g/rgb16-565.bmp", 1, 2040, "biCompression   3 (BI_BITFIELDS)"},
        ResultCase{"rle_topdown_refused", "b/rletopdown.bmp", 1, 2040, "(top-down)"},
        ResultCase{"missing", "missing", 1, 1010, ""},
        ResultCase{"folder", "folder", 1, 1020, ""},
        ResultCase{"fifo_without_writer", "fifo", 1, 1020, ""},
        ResultCase{"not_bmp", "short-not-bmp", 1, 2010, "file header: only 5 of 14 bytes"},
        ResultCase{"info_header_cut", "header-cut", 1, 1030, "info header: only 16 of 40 bytes"}),
    [](const auto& info) { return std::string(info.param.what); });

// --- usage ------------------------------------------------------------------

TEST_F(ToolTest, WrongUsagePrintsUsageAndExitsWithTwo) {
    // No skip is needed for a missing suite: each call is expected to fail on its arguments,
    // whether or not this path exists.
    const QString file = Suite("g/pal8.bmp");
    // In order: no file at all, an option without a file, --png and --mask without their value, an
    // unknown option, two files, and the same option given twice.
    const std::vector<QStringList> wrong = {
        {},
        {QStringLiteral("--region")},
        {file, QStringLiteral("--png")},
        {file, QStringLiteral("--mask")},
        {file, QStringLiteral("--bogus")},
        {file, file},
        {file, QStringLiteral("--png"), Path("a.png"), QStringLiteral("--png"), Path("b.png")},
    };
    for (const QStringList& args : wrong) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("usage: velmorin-bmp")))
            << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << args.join(' ').toStdString();
    }
}

// The temporary folder exists but the subfolder does not, so the picture reads well and the
// failure comes from writing. That gets its own status, 3, apart from the 1 used for files that
// cannot be read.
TEST_F(ToolTest, UnwritableOutputExitsWithThree) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const ToolRun run = RunTool({Suite("g/pal8.bmp"), QStringLiteral("--png"),
                                 Path("no-such-folder/out.png")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot write")));
}

// --- hostile files: the clock's memory budget ----------------------------------

// A run-length file of a few bytes claiming any size: its stream only ends it.
QByteArray HeaderOnlyRle8(int width, int height) {
    // Starts from a real 1 x 1 picture to get valid headers and a colour table, then overwrites
    // the size. The claimed size and the length of the file are therefore independent of each
    // other.
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(1, 1, 8);
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    bmp.info.biCompression = BI_RLE8;
    bmp.pixels = {0, 1};  // end of bitmap
    // Has to agree with the two stream bytes set above.
    bmp.info.biSizeImage = 2;
    const std::vector<BYTE> bytes = bmp.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The largest resident size of any tool run so far in this process, in KiB.
long PeakOfToolRunsKiB() {
    // RUSAGE_CHILDREN covers children that have ended and been waited for, which RunTool sees to.
    // On Linux ru_maxrss is in KiB and is a high-water mark that does not fall again. A check
    // against the tight limit therefore has to come before any larger tool run in the same
    // process.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The tool itself takes some 15 MiB; a picture's pixels are not read at all.
constexpr long kRefusedPeakKiB = 96 << 10;
// The clock's budget of 256 MiB, and room for the tool and Qt's PNG writer.
constexpr long kAdmittedPeakKiB = (256 + 96) << 10;

struct HostileCase {
    const char* what;
    QStringList options;  // output files are named in the test's folder
};

class ToolHostile : public ToolTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    // Puts the file first, then the options, replacing names that end in ".png" by paths in the
    // test's folder. The option --png itself has no dot and passes through unchanged.
    QStringList Arguments(const QString& file) {
        QStringList args{file};
        for (const QString& option : GetParam().options)
            args << (option.endsWith(QStringLiteral(".png")) ? Path(option) : option);
        return args;
    }
};

// 32768 x 16384 at 8 bits in 1080 bytes: half a GiB of pixels, and twice or
// five times that for the region, the mask or the PNG.
TEST_P(ToolHostile, HugeClaimIsRefusedWithExitFourBeforeItsPixelsAreRead) {
    const QString file = Write(QStringLiteral("huge.bmp"), HeaderOnlyRle8(32768, 16384));
    // 14 and 40 bytes of headers, 256 colours of 4 bytes and 2 bytes of stream make 1080. If the
    // builder's layout changes, the test stops here instead of testing some other file.
    ASSERT_EQ(QFileInfo(file).size(), 1080);
    const ToolRun run = RunTool(Arguments(file));
    // Expected for HeadersOnly too, so the size has to be refused even when no region, mask or PNG
    // is asked for.
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    // Unlike the errors in ToolResult, this one may go on after its first line; the budget is
    // looked for anywhere in the text.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("error 2050: picture does not fit in memory\n"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("beyond its budget of 256 MiB"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("biWidth         32768"))) << "the headers are still shown";
    EXPECT_FALSE(run.out.contains(QStringLiteral("result: 0")));
    // A refused run must leave no output behind, not even an empty or partial file.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.png"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("mask.png"))));
    EXPECT_LT(PeakOfToolRunsKiB(), kRefusedPeakKiB);
}

// 3276 x 3276 at 8 bits: the largest square whose face the clock holds at scale 1.
TEST_P(ToolHostile, LargestPictureTheClockTakesStaysWithinItsBudget) {
    // The stream ends at once and sets no pixel, yet the picture must be accepted. Memory use then
    // comes from the claimed size, not from the length of the file.
    const QString file = Write(QStringLiteral("edge.bmp"), HeaderOnlyRle8(3276, 3276));
    const ToolRun run = RunTool(Arguments(file));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("picture         3276 x 3276"))) << run.out.toStdString();
    EXPECT_LT(PeakOfToolRunsKiB(), kAdmittedPeakKiB);
}

// Both hostile tests run with each of these option sets. Everything asks for all outputs in one
// run, which shows whether their buffers together still fit the limit.
INSTANTIATE_TEST_SUITE_P(
    Options, ToolHostile,
    ::testing::Values(HostileCase{"HeadersOnly", {}}, HostileCase{"Region", {QStringLiteral("--region")}},
                      HostileCase{"Mask", {QStringLiteral("--mask"), QStringLiteral("mask.png")}},
                      HostileCase{"Png", {QStringLiteral("--png"), QStringLiteral("out.png")}},
                      HostileCase{"Everything",
                                  {QStringLiteral("--png"), QStringLiteral("out.png"), QStringLiteral("--region"),
                                   QStringLiteral("--mask"), QStringLiteral("mask.png")}}),
    [](const auto& info) { return std::string(info.param.what); });

// A 16 x 16 picture whose stream runs on for 256 MiB (a sparse file of zeros,
// each pair an end of line): the reader takes no more of it than the picture
// can use.
TEST_F(ToolTest, RunLengthStreamLongerThanThePictureCanUseIsNotReadIntoMemory) {
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(16, 16, 8);
    bmp.info.biCompression = BI_RLE8;
    bmp.info.biSizeImage = 0;  // the stream runs to the end of the file
    // One run of four pixels with index 9. The zeros added by the resize below then read as pairs
    // 0 0, each ending a line.
    bmp.pixels = {4, 9};
    const std::vector<BYTE> bytes = bmp.Bytes();
    const QString file = Write(QStringLiteral("long.bmp"),
                               QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // Growing the file this way adds zeros without writing them, so the test needs little disk
    // space.
    ASSERT_TRUE(QFile::resize(file, qint64{256} << 20));
    const ToolRun run = RunTool({file, QStringLiteral("--region")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("picture         16 x 16"))) << run.out.toStdString();
    // The limit of 96 MiB lies well below the 256 MiB file, so loading the whole stream would
    // break it.
    EXPECT_LT(PeakOfToolRunsKiB(), kRefusedPeakKiB);
}

// --- the decoded picture ------------------------------------------------------

struct PngCase {
    const char* what;
    const char* bmp;
    const char* reference;
};

class ToolPng : public ToolTest, public ::testing::WithParamInterface<PngCase> {};

// Has the tool write a PNG and compares it with the suite's own picture, pixel by pixel.
TEST_P(ToolPng, WrittenPictureEqualsTheSuiteReference) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const QString out = Path("out.png");
    const ToolRun run = RunTool({Suite(GetParam().bmp), QStringLiteral("--png"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // Both sides are brought to one format first, so a palette PNG and a true colour PNG of the
    // same picture compare equal. A file that could not be loaded stays null through the
    // conversion and is caught below.
    const QImage got = QImage(out).convertToFormat(QImage::Format_ARGB32);
    const QImage want = QImage(Suite(GetParam().reference)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(got.isNull());
    ASSERT_FALSE(want.isNull());
    // Fatal, since the loop reads got at coordinates taken from want.
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    QPoint first;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && wrong++ == 0) first = QPoint(x, y);
    EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first.x() << "," << first.y();
}

// Different encodings of one picture share a reference: the plain, run-length and top-down 8 bit
// files must all decode to ref/pal8.png, and the 32 bit file to the 24 bit reference.
INSTANTIATE_TEST_SUITE_P(Suite, ToolPng,
                         ::testing::Values(PngCase{"one_bit", "g/pal1wb.bmp", "ref/pal1.png"},
                                           PngCase{"four_bit", "g/pal4.bmp", "ref/pal4.png"},
                                           PngCase{"four_bit_rle", "g/pal4rle.bmp", "ref/pal4.png"},
                                           PngCase{"eight_bit", "g/pal8.bmp", "ref/pal8.png"},
                                           PngCase{"eight_bit_rle", "g/pal8rle.bmp", "ref/pal8.png"},
                                           PngCase{"eight_bit_top_down", "g/pal8topdown.bmp", "ref/pal8.png"},
                                           PngCase{"rgb24", "g/rgb24.bmp", "ref/rgb24.png"},
                                           PngCase{"rgb32", "g/rgb32.bmp", "ref/rgb24.png"}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- the region -----------------------------------------------------------------

struct Region {
    // Left, top, right, bottom, with right and bottom one past the last pixel, as in each entry of
    // rects.
    std::vector<int> box;
    // The number the tool prints, kept apart from rects.size() so that tests can compare the two.
    // It is -1 when parsing stopped before that line.
    int count = -1;
    std::vector<std::vector<int>> rects;
    bool none = false;
};

// toInt() gives 0 for text that is not a number, so bad input is not noticed here; ParseRegion
// checks rectangle lines against a pattern for that reason.
std::vector<int> Numbers(const QString& text) {
    std::vector<int> values;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.push_back(part.toInt());
    return values;
}

// Reads the region part of the output; fails the test when its shape is off.
Region ParseRegion(const QString& out) {
    // Expects the transparent value line, then either the "no region" line or a bounding box, a
    // count and one line per rectangle. ASSERT macros need a void function, so failures are
    // recorded with EXPECT and plain returns keep the index inside the list.
    Region region;
    const QStringList lines = out.split(QLatin1Char('\n'));
    int i = 0;
    while (i < lines.size() && !lines[i].startsWith(QStringLiteral("transparent value: "))) ++i;
    EXPECT_LT(i, lines.size()) << "no transparent value line";
    if (++i >= lines.size()) return region;
    if (lines[i] == QStringLiteral("no region (window stays rectangular)")) {
        region.none = true;
        return region;
    }
    EXPECT_TRUE(lines[i].startsWith(QStringLiteral("bounding box: "))) << lines[i].toStdString();
    // 14 is the length of "bounding box: ", as 12 below is that of "rectangles: "; a change to
    // either prefix needs its number changed too.
    region.box = Numbers(lines[i].mid(14));
    EXPECT_EQ(region.box.size(), 4u);
    ++i;
    EXPECT_TRUE(i < lines.size() && lines[i].startsWith(QStringLiteral("rectangles: ")));
    if (i >= lines.size()) return region;
    region.count = lines[i].mid(12).toInt();
    // The list ends at the first empty line. When it is the last thing printed, splitting at the
    // final newline supplies that empty string.
    for (++i; i < lines.size() && !lines[i].isEmpty(); ++i) {
        static const QRegularExpression rectLine(QStringLiteral("^-?\\d+ -?\\d+ -?\\d+ -?\\d+$"));
        EXPECT_TRUE(rectLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
        region.rects.push_back(Numbers(lines[i]));
    }
    return region;
}

using PixelSet = std::set<std::pair<int, int>>;

// Expands the rectangles into single pixels, so the result does not depend on how the tool cuts up
// the area. The rectangle 1 1 4 2 gives x = 1, 2, 3 in row 1. An insert that finds its pixel
// already present means two rectangles overlap.
PixelSet Covered(const Region& region) {
    PixelSet pixels;
    for (const auto& r : region.rects) {
        EXPECT_LT(r[0], r[2]);
        EXPECT_LT(r[1], r[3]);
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
                EXPECT_TRUE(pixels.insert({x, y}).second) << "rectangles overlap at " << x << "," << y;
    }
    return pixels;
}

// Collects the dark pixels, which in the mask are the ones kept. An image that failed to load has
// height 0 and gives an empty set, so callers check the size or expect a non-empty result.
PixelSet BlackPixels(const QImage& image) {
    PixelSet pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) pixels.insert({x, y});
    return pixels;
}

struct RegionCase {
    const char* what;
    int width;
    int height;  // negative: stored top-down
    int bitCount;
    std::vector<std::uint32_t> pixels;  // top row first
};

class ToolRegion : public ToolTest, public ::testing::WithParamInterface<RegionCase> {};

// Works out the expected result straight from the pixel list: whatever differs from the top left
// pixel is kept. The printed box, the rectangles and the mask are each held against that one set,
// so an error in one output cannot hide behind another.
TEST_P(ToolRegion, PrintedRectanglesAndMaskKeepExactlyTheOtherPixels) {
    const RegionCase& c = GetParam();
    const int rows = c.height < 0 ? -c.height : c.height;
    PixelSet kept;
    // The box starts inside out, so the first kept pixel sets all four sides. In
    // ring_with_hole_8bit the ring and the lone 9 in the corner give 1 1 5 5.
    int left = c.width, top = rows, right = 0, bottom = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.pixels[std::size_t(y) * c.width + x] != c.pixels[0]) {
                kept.insert({x, y});
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
    // With no pixel kept the start values would remain, 3 3 0 0 for a 3 x 3 picture, while the
    // tool prints zeros.
    const std::vector<int> box =
        kept.empty() ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{left, top, right, bottom};

    const QString file = Write(QStringLiteral("pic.bmp"), MakeBmp(c.width, c.height, c.bitCount, c.pixels));
    const QString mask = Path("mask.png");
    const ToolRun run = RunTool({file, QStringLiteral("--region"), QStringLiteral("--mask"), mask});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const Region region = ParseRegion(run.out);
    // A picture of one colour still has a region, an empty one; the "no region" answer is a
    // different result.
    ASSERT_FALSE(region.none);
    EXPECT_EQ(region.box, box);
    EXPECT_EQ(region.count, int(region.rects.size()));
    EXPECT_EQ(Covered(region), kept) << run.out.toStdString();

    const QImage maskImage(mask);
    // The mask has the positive row count, also for a picture stored top-down.
    ASSERT_EQ(maskImage.size(), QSize(c.width, rows));
    EXPECT_EQ(BlackPixels(maskImage), kept);
}

// Cut to five bits per channel the two would be equal, since 0x30 and 0x31 both give 6, so a
// comparison at reduced depth fails the cases that use them.
const std::uint32_t kA = 0x102030, kB = 0x102031;  // one step apart in blue

// In topdown_8bit the corner values differ, 3 at the top and 2 at the bottom, so reading the rows
// upside down picks another transparent value. In the last case just the top left pixel is
// dropped, and its 18 byte rows are padded to 20, so padding taken for pixels would show at the
// right edge.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ToolRegion,
    ::testing::Values(
        RegionCase{"ring_with_hole_8bit", 5, 5, 8,
                   {0, 0, 0, 0, 0,
                    0, 7, 7, 7, 0,
                    0, 7, 0, 7, 0,
                    0, 7, 7, 7, 0,
                    0, 0, 0, 0, 9}},
        RegionCase{"topdown_8bit", 4, -3, 8,
                   {3, 3, 3, 3,
                    3, 1, 3, 3,
                    2, 2, 2, 3}},
        RegionCase{"one_step_off_24bit", 3, 2, 24,
                   {kA, kB, kA,
                    kA, kA, kB}},
        RegionCase{"single_colour_is_empty", 3, 3, 8, std::vector<std::uint32_t>(9, 5)},
        RegionCase{"full_rows_reach_right_edge", 6, 2, 24,
                   {kA, kB, kB, kB, kB, kB,
                    kB, kB, kB, kB, kB, kB}}),
    [](const auto& info) { return std::string(info.param.what); });

// Without a region the window keeps its full rectangle, so the mask must be black in all 127 x 64
// = 8128 pixels.
TEST_F(ToolTest, FourBitPictureHasNoRegionAndAnAllBlackMask) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const QString mask = Path("mask.png");
    const ToolRun run = RunTool({Suite("g/pal4.bmp"), QStringLiteral("--region"),
                                 QStringLiteral("--mask"), mask});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(ParseRegion(run.out).none) << run.out.toStdString();
    const QImage image(mask);
    ASSERT_EQ(image.size(), QSize(127, 64));
    EXPECT_EQ(BlackPixels(image).size(), std::size_t(127 * 64));
}

// No expected pixel set is worked out here; the rectangles and the mask of one run are compared
// with each other. The count must be above zero, or two empty results would pass as equal.
TEST_F(ToolTest, SuitePictureRegionMatchesItsMask) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const QString mask = Path("mask.png");
    const ToolRun run = RunTool({Suite("g/pal8.bmp"), QStringLiteral("--region"),
                                 QStringLiteral("--mask"), mask});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const Region region = ParseRegion(run.out);
    ASSERT_FALSE(region.none);
    EXPECT_EQ(region.count, int(region.rects.size()));
    EXPECT_GT(region.count, 0);
    EXPECT_EQ(Covered(region), BlackPixels(QImage(mask)));
}

}  // namespace
