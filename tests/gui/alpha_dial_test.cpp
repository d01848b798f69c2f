// Dials with alpha on the offscreen platform (no compositor): PNG and SVG
// pictures that load, files that must take the load-failure path, and the
// one-bit outline cut at half opacity.
#include "clock_test_support.h"

#include "AlphaPicture.h"
#include "bmp_builder.h"
#include "crafted_png.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace clocktest {
namespace {

// Feeds PNG and SVG dials to the clock and checks the outcome of the load: picture, window size,
// outline, message boxes and what goes to stderr. In the table-driven tests a row supplies a file
// name or a function returning the file's bytes; the test puts the file in a temporary folder,
// names it in the settings and starts the clock on it. A Boxes object is made before Start, so
// that it is there for messages raised during the load. Two tests call AlphaPicture::Load directly
// to read its reason, and the AlphaOutline tests work on a picture built in memory, without a
// clock.
constexpr QRgb kWhite = 0xFFFFFFFF;

std::vector<BYTE> Bytes(const QByteArray& data) { return {data.begin(), data.end()}; }

QByteArray FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Gives an empty array if the file can't be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using pngtest::Chunk;
using pngtest::PngOf;
using pngtest::PngTextBomb;

// A PNG whose header claims `width` x `height` and holds no pixels at all.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
    // Starts from a real PNG of one pixel, so that the signature and the layout of the first chunk
    // are genuine and just the size is changed.
    QByteArray png = PngOf(QImage(1, 1, QImage::Format_ARGB32));
    // IHDR's width and height follow the signature, the chunk length and type.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first: 30000 is 0x7530 and is written as 00 00
        // 75 30.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // 8 bytes of signature, then IHDR with 4 of length, 4 of type, 13 of data and 4 of CRC.
    return png.left(33);  // the signature and IHDR (its CRC now wrong too)
}

// The default circle reaches from 2 to 18 on both axes. It leaves the corner at (0, 0) transparent
// and covers (10, 5), the kinds of places the load test looks at.
QByteArray Svg(const char* attributes, const char* body = "<circle cx='10' cy='10' r='8' fill='red'/>") {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' ") + attributes + ">" + body + "</svg>";
}

// ---------------------------------------------------------------------------
// Files that load, at their own size.

struct GoodCase {
    const char* name;
    const char* file;
    // The rows use lambdas that capture nothing, since a plain function pointer can't hold one
    // with captures.
    QByteArray (*bytes)();  // null: the sample dial `file`
    QSize size;
};

class GoodAlphaDialTest : public ClockTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodAlphaDialTest, LoadsAtItsOwnSizeCutAtHalfOpacity) {
    const GoodCase& c = GetParam();
    bmptest::TempDir dir;
    // Generated bytes go to the temporary folder under the row's file name; a sample dial is read
    // from where it is kept.
    const std::string file = c.bytes ? dir.Write(c.file, Bytes(c.bytes())) : Dial(c.file);
    Boxes boxes;
    TForm1& f = Start(IniFor(file, "TRNS=1\n"));
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join("; ").toStdString();
    ASSERT_NE(f.AlphaDial(), nullptr);
    // A dial is held either as an alpha picture or as a BMP handle, so a loaded PNG or SVG must
    // leave the handle null.
    EXPECT_EQ(f.BmpHandle, nullptr);
    EXPECT_EQ(f.size(), c.size);
    // The transparent corner is cut away, the opaque middle is kept.
    EXPECT_FALSE(f.mask().contains(QPoint(0, 0)));
    // Probes the middle column a quarter of the way down. For the 20 x 30 drawing this is (10, 7),
    // inside its circle; for the 16 x 12 PNG it is (8, 3), inside its rectangle.
    EXPECT_TRUE(f.mask().contains(QPoint(c.size.width() / 2, c.size.height() / 4)));
    const QRgb inside = f.ComposedFace().pixel(c.size.width() / 2, c.size.height() / 4);
    // The composed face has full alpha inside the outline, even where the dial's own pixels were
    // partly transparent.
    EXPECT_EQ(qAlpha(inside), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GoodAlphaDialTest,
    ::testing::Values(GoodCase{"SamplePngWithSoftShadow", "soft-shadow.png", nullptr, {232, 232}},
                      GoodCase{"SampleSvg", "vector.svg", nullptr, {200, 200}},
                      GoodCase{"SvgSizedByItsViewBoxAlone", "box.svg",
                               [] { return Svg("viewBox='0 0 20 30'"); }, {20, 30}},
                      GoodCase{"SvgWidthAndHeightBeforeTheViewBox", "sized.svg",
                               [] { return Svg("width='40' height='40' viewBox='0 0 20 20'"); }, {40, 40}},
                      GoodCase{"PngNamedLikeABmp", "named.bmp",
                               [] {
                                   // The name says BMP but the bytes are a PNG, so this row passes
                                   // only if the kind of picture is decided by the content.
                                   QImage image(16, 12, QImage::Format_ARGB32);
                                   // A new QImage holds undefined pixels, so the part around the
                                   // rectangle has to be cleared first.
                                   image.fill(Qt::transparent);
                                   for (int y = 2; y < 12; ++y)
                                       for (int x = 4; x < 12; ++x) image.setPixel(x, y, qRgba(0, 0, 200, 255));
                                   return PngOf(image);
                               },
                               {16, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files that fail the load as a bad BMP does: the question, no picture, the
// layout's size.

struct BadCase {
    const char* name;
    const char* file;
    QByteArray (*bytes)();
};

class BadAlphaDialTest : public ClockTest, public ::testing::WithParamInterface<BadCase> {};

// The clock must still start after a failed load, with one question asked and the window at the
// layout's size, uncut.
TEST_P(BadAlphaDialTest, FailsTheLoadWithoutAPicture) {
    const BadCase& c = GetParam();
    bmptest::TempDir dir;
    const std::string file = dir.Write(c.file, Bytes(c.bytes()));
    // Answers the question with No.
    Boxes boxes(IDNO);
    TForm1& f = Start(IniFor(file, "TRNS=1\n"));
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(f.AlphaDial(), nullptr);
    EXPECT_EQ(f.BmpHandle, nullptr);
    EXPECT_EQ(f.size(), QSize(TForm1::kLayoutWidth, TForm1::kLayoutHeight));
    EXPECT_TRUE(f.mask().isEmpty());
}

QByteArray SamplePng() { return FileBytes(Dial("soft-shadow.png")); }
QByteArray SampleSvg() { return FileBytes(Dial("vector.svg")); }

// The damage sits at different depths: in the signature or header, in the pixel data, in the size
// claimed, or in the text of the drawing. 30000 x 30000 pixels at 4 bytes would take 3.6 GB, so
// such a claim has to be turned down before memory is set aside for it.
INSTANTIATE_TEST_SUITE_P(
    Files, BadAlphaDialTest,
    ::testing::Values(
        BadCase{"PngCutInHalf", "half.png", [] { return SamplePng().left(SamplePng().size() / 2); }},
        BadCase{"PngSignatureAlone", "signature.png", [] { return SamplePng().left(8); }},
        BadCase{"PngWithItsPixelsGarbled", "garbled.png",
                [] {
                    QByteArray png = SamplePng();
                    // Begins past the signature and IHDR and ends before the closing chunk, so the
                    // file still looks like a PNG. XOR with a value other than zero changes every
                    // byte it touches.
                    for (qsizetype i = 100; i < png.size() - 20; i += 7) png[i] = static_cast<char>(png[i] ^ 0x5A);
                    return png;
                }},
        BadCase{"PngClaiming30000x30000Pixels", "huge.png", [] { return PngHeaderOnly(30000, 30000); }},
        BadCase{"PngClaimingTheLargestSize", "largest.png", [] { return PngHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF); }},
        BadCase{"PngOfNoSize", "empty.png", [] { return PngHeaderOnly(0, 0); }},
        BadCase{"SvgCutInHalf", "half.svg", [] { return SampleSvg().left(SampleSvg().size() / 2); }},
        BadCase{"SvgOfAHugeSize", "huge.svg", [] { return Svg("width='100000' height='100000'"); }},
        BadCase{"SvgOfNegativeSize", "negative.svg", [] { return Svg("width='-5' height='-5'"); }},
        BadCase{"TextNamedSvg", "notes.svg", [] { return QByteArray("just some notes\n"); }},
        BadCase{"EmptyFileNamedSvg", "empty.svg", [] { return QByteArray(); }},
        BadCase{"SvgOfExpandingEntities", "laughs.svg",
                [] {
                    QByteArray svg = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
                    // Entity a is 10 characters long and each later one is ten references to the
                    // one before: b stands for 100 characters and k, ten steps after a, for 10^11.
                    for (char e = 'b'; e <= 'k'; ++e)
                        svg += QByteArray("<!ENTITY ") + e + " '" + QByteArray(10, '&').replace("&", QByteArray("&") + char(e - 1) + ";") + "'>";
                    return svg + "]><svg xmlns='http://www.w3.org/2000/svg' width='1000000' height='1000000'><text>&k;</text></svg>";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Dials that are not regular files fail at once, whatever their name, instead
// of waiting for a writer that never comes.

struct NonRegularCase {
    const char* name;
    const char* file;
    bool folder;  // else a FIFO
};

class NonRegularDialTest : public ClockTest, public ::testing::WithParamInterface<NonRegularCase> {};

// Opening a FIFO for reading normally waits until something opens it for writing, and nothing here
// does. The load therefore has to find out what kind of file it is before it opens it in that way.
TEST_P(NonRegularDialTest, FailsTheLoadAtOnce) {
    const NonRegularCase& c = GetParam();
    bmptest::TempDir dir;
    // Makes up the path without creating anything; mkdir and mkfifo fail on a name that exists
    // already.
    const std::string file = dir.Path(c.file);
    ASSERT_EQ(c.folder ? ::mkdir(file.c_str(), 0700) : ::mkfifo(file.c_str(), 0600), 0);
    // A load that blocks ends the program here rather than the whole run.
    ::alarm(30);
    Boxes boxes(IDNO);
    TForm1& f = Start(IniFor(file, "TRNS=1\n"));
    ::alarm(0);
    // The same single question as for a damaged file.
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(f.AlphaDial(), nullptr);
    EXPECT_EQ(f.BmpHandle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, NonRegularDialTest,
                         ::testing::Values(NonRegularCase{"FifoNamedPng", "dial.png", false},
                                           NonRegularCase{"FifoNamedSvg", "dial.svg", false},
                                           NonRegularCase{"FolderNamedSvg", "dial.svg", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// SVG dials that reach outside their file, or hold more than the clock can
// build or draw in time: refused as a picture that cannot be read, the reason
// on stderr.

// A PNG of a valid header and no pixels, claiming `side` x `side` of them.
QByteArray PngClaiming(quint32 side) {
    // Unlike PngHeaderOnly, this gives a file made up of complete chunks, so what is left to
    // object to is the size. The loops write width and height, highest byte first: 5000 becomes 00
    // 00 13 88.
    QByteArray header;
    for (int i = 0; i < 2; ++i)
        for (int b = 3; b >= 0; --b) header += static_cast<char>(side >> (8 * b));
    // The length is given because the text contains zero bytes, at the first of which it would
    // otherwise end.
    header += QByteArray("\x08\x06\0\0\0", 5);  // 8-bit RGBA, no interlacing
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", {}) + Chunk("IEND", {});
}

QByteArray DataUri(const QByteArray& picture) { return "data:image/png;base64," + picture.toBase64(); }

// With a count of 0 the href goes unused and the result is a drawing that declares the xlink
// prefix; the <use> cases below insert their own elements into it.
QByteArray SvgImage(const QByteArray& href, int count = 1) {
    QByteArray body;
    for (int i = 0; i < count; ++i) body += "<image width='20' height='20' xlink:href='" + href + "'/>";
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='20' height='20'><circle cx='10' cy='10' r='8' fill='red'/>" + body + "</svg>";
}

QByteArray Repeated(int count, const QByteArray& element) {
    QByteArray body;
    // Reserves the whole size at once, so the array isn't moved again and again while it grows.
    body.reserve(count * element.size());
    for (int i = 0; i < count; ++i) body += element;
    return body;
}

struct HostileSvgCase {
    const char* name;
    // The rows append a file name directly to dir, so it has to end in a separator.
    QByteArray (*bytes)(const std::string& dir);  // `dir` holds a picture "outside.png"
    const char* reason;                           // part of what stderr says
};

class HostileSvgDialTest : public ClockTest, public ::testing::WithParamInterface<HostileSvgCase> {};

// The stderr text is matched as well as the failure, so that a file refused for some other reason
// doesn't pass.
TEST_P(HostileSvgDialTest, IsRefusedWithItsReason) {
    const HostileSvgCase& c = GetParam();
    bmptest::TempDir dir;
    QImage outside(20, 20, QImage::Format_ARGB32);
    outside.fill(qRgba(0, 200, 0, 255));
    // A valid picture that can be read, so a refusal can't be put down to a missing or broken
    // target.
    dir.Write("outside.png", Bytes(PngOf(outside)));
    const std::string file = dir.Write("dial.svg", Bytes(c.bytes(dir.Path(""))));
    ::alarm(60);
    Boxes boxes(IDNO);
    ::testing::internal::CaptureStderr();
    TForm1& f = Start(IniFor(file, "TRNS=1\n"));
    // Taken before the checks, so that the capture has ended whichever of them fails.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::alarm(0);
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(f.AlphaDial(), nullptr);
    // The message has to name the dial's full path after the program's name, with the reason to
    // follow.
    EXPECT_NE(err.find("velmorin: " + file + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
}

// Converts the path to bytes and adds no quotation marks; those come from the markup around it.
QByteArray Quoted(const std::string& text) { return QByteArray::fromStdString(text); }

// Rows are grouped by what is refused: references out of the file, embedded pictures of the wrong
// kind or size, too many elements, and drawings too slow to paint. The last column is a fragment
// of the message, so the rest of its wording may change.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileSvgDialTest,
    ::testing::Values(
        HostileSvgCase{"PictureFromAFileBeside",
                       [](const std::string& dir) { return SvgImage(Quoted(dir + "outside.png")); },
                       "refers to a file outside it"},
        HostileSvgCase{"PictureByARelativeName", [](const std::string&) { return SvgImage("outside.png"); },
                       "refers to a file outside it"},
        HostileSvgCase{"PictureByAFileUrl",
                       [](const std::string& dir) { return SvgImage("file://" + Quoted(dir + "outside.png")); },
                       "refers to a file outside it"},
        HostileSvgCase{"PictureFromDevZero", [](const std::string&) { return SvgImage("/dev/zero"); },
                       "refers to a file outside it"},
        HostileSvgCase{"PictureFromTheWeb", [](const std::string&) { return SvgImage("http://example.org/a.png"); },
                       "refers to a file outside it"},
        HostileSvgCase{"StyleSheetFromAFile",
                       [](const std::string& dir) {
                           // The instruction stands before the root element, so a check that
                           // looked at the elements alone would miss it.
                           return "<?xml-stylesheet type=\"text/css\" href=\"" + Quoted(dir + "outside.png") + "\"?>" +
                                  Svg("width='20' height='20'");
                       },
                       "processing instruction"},
        HostileSvgCase{"StyleSheetImport",
                       [](const std::string&) {
                           return Svg("width='20' height='20'", "<style>@import 'other.css';</style><circle r='5'/>");
                       },
                       "style sheet refers to something outside"},
        HostileSvgCase{"FillFromAnotherFile",
                       [](const std::string&) {
                           // The address names a file before the #. A link such as url(#g), which
                           // stays within the drawing, is accepted in a later test.
                           return Svg("width='20' height='20'", "<circle r='5' fill='url(other.svg#paint)'/>");
                       },
                       "outside its file by url()"},
        HostileSvgCase{"OutsideEntity",
                       [](const std::string&) {
                           return "<!DOCTYPE svg [<!ENTITY secret SYSTEM '/etc/passwd'>]>" +
                                  Svg("width='20' height='20'", "<text>&secret;</text>");
                       },
                       "entity outside its file"},
        HostileSvgCase{"EmbeddedSvgDrawing",
                       [](const std::string& dir) {
                           // The inner drawing refers to a file in its turn. It is refused for
                           // being an SVG, before that reference comes into question.
                           return SvgImage("data:image/svg+xml;base64," +
                                           SvgImage(Quoted(dir + "outside.png")).toBase64());
                       },
                       "not a PNG, JPEG or GIF"},
        HostileSvgCase{"EmbeddedPictureNotInBase64",
                       [](const std::string&) { return SvgImage("data:image/png,rawbytes"); }, "not in base64"},
        HostileSvgCase{"EmbeddedPngTextBomb",
                       [](const std::string&) { return SvgImage(DataUri(PngTextBomb(4, 1 << 20))); },
                       "compressed text"},
        HostileSvgCase{"EmbeddedPngCutShort",
                       [](const std::string&) { return SvgImage(DataUri(pngtest::PngChunkLongerThanTheFile())); },
                       "cut short"},
        // Each claims 5000 x 5000 pixels, 95 MiB once decoded: three are more
        // than the budget, whatever the drawing's own size.
        HostileSvgCase{"EmbeddedPicturesBeyondTheBudget",
                       [](const std::string&) { return SvgImage(DataUri(PngClaiming(5000)), 3); },
                       "does not fit in memory"},
        HostileSvgCase{"MoreElementsThanAllowed",
                       [](const std::string&) { return Svg("width='20' height='20'", Repeated(100001, "<g/>")); },
                       "more than 100000 elements"},
        HostileSvgCase{"UsesOfUsesDrawingAMillionCircles",
                       [](const std::string&) {
                           // u0 holds one circle and each of the six levels above it uses the one
                           // below ten times, so drawing u6 paints 10^6 circles. The file itself
                           // has well under a hundred elements, which is why those drawn again
                           // must be counted too.
                           QByteArray defs = "<defs><g id='u0'><circle r='1'/></g>";
                           for (int level = 1; level <= 6; ++level)
                               defs += "<g id='u" + QByteArray::number(level) + "'>" +
                                       Repeated(10, "<use xlink:href='#u" + QByteArray::number(level - 1) + "'/>") +
                                       "</g>";
                           return SvgImage("#u0", 0).replace("</svg>", defs + "</defs><use xlink:href='#u6'/></svg>");
                       },
                       "elements, with those its <use> elements draw again"},
        HostileSvgCase{"UseWithinItself",
                       [](const std::string&) {
                           // The group contains a <use> of itself, so following the links without
                           // noting where one has been would not end.
                           return SvgImage("#u0", 0).replace("</svg>", "<g id='loop'><use xlink:href='#loop'/></g></svg>");
                       },
                       "uses an element within itself"},
        HostileSvgCase{"GzipCompressedSvg",
                       [](const std::string&) {
                           // gzip: its header, the raw deflate stream within zlib's, CRC and length.
                           const QByteArray svg = Svg("width='20' height='20'");
                           // qCompress puts a 4-byte length before the zlib stream; mid(4) removes
                           // it.
                           const QByteArray zlib = qCompress(svg, 9).mid(4);
                           // The length is given because the header contains zero bytes.
                           QByteArray gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
                           // Drops zlib's 2-byte header and 4-byte checksum, 6 bytes in all, which
                           // leaves the raw deflate data that gzip wraps.
                           gzip += zlib.mid(2, zlib.size() - 6);
                           const quint32 crc = pngtest::Crc(svg);
                           // gzip stores its CRC and length with the lowest byte first, the
                           // reverse of PNG.
                           for (int i = 0; i < 4; ++i) gzip += static_cast<char>(crc >> (8 * i));
                           for (int i = 0; i < 4; ++i) gzip += static_cast<char>(svg.size() >> (8 * i));
                           return gzip;
                       },
                       "not an SVG drawing that can be read"},
        HostileSvgCase{"TooCostlyToDraw",
                       [](const std::string&) {
                           // One circle covers about 3.1 million pixels, so a thousand of them
                           // blend about 3.1 billion. The element count is far below the limit of
                           // 100000, so it has to be the cost of drawing that stops it.
                           return Svg("width='2000' height='2000'",
                                      Repeated(1000, "<circle cx='1000' cy='1000' r='1000' fill='red' "
                                                     "fill-opacity='0.3'/>"));
                       },
                       "more than a second to draw"},
        HostileSvgCase{"TooMuchTextToDraw",
                       [](const std::string&) {
                           // Half a million characters in a single <text> element, which neither
                           // the element count nor the size of the drawing would show.
                           return Svg("width='200' height='200'",
                                      "<text x='0' y='20'>" + Repeated(100000, "word ") + "</text>");
                       },
                       "more than a second to draw"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a dial holds that the clock never uses is left out, and what it holds
// within the rules is kept.
TEST_F(ClockTest, PngTextIsNotDecoded) {
    bmptest::TempDir dir;
    // The same kind of text chunk gets a PNG refused when it is embedded in an SVG. As a dial of
    // its own, the PNG loads and the text is left out.
    const std::string file = dir.Write("text.png", Bytes(PngTextBomb(3, 4096)));
    std::string reason;
    const std::unique_ptr<AlphaPicture> picture = AlphaPicture::Load(file, 1, reason);
    // The loader returns null on failure and puts the explanation in reason, which is printed
    // here.
    ASSERT_NE(picture, nullptr) << reason;
    EXPECT_EQ(picture->Size(), QSize(16, 16));
    EXPECT_TRUE(picture->Image().textKeys().isEmpty());
    EXPECT_EQ(qAlpha(picture->Image().pixel(8, 8)), 255);
}

// The counterpart of the refusals above: an embedded PNG in base64 and a fill from a gradient in
// the same file must both be drawn.
TEST_F(ClockTest, SvgWithAnEmbeddedPngAndLocalLinksIsDrawn) {
    QImage inner(20, 20, QImage::Format_ARGB32);
    inner.fill(qRgba(0, 0, 255, 255));
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>"
        "<defs><linearGradient id='g'><stop offset='0' stop-color='#f00'/></linearGradient></defs>"
        "<image width='20' height='20' xlink:href='" + DataUri(PngOf(inner)) + "'/>"
        "<rect width='4' height='4' fill='url(#g)'/></svg>";
    bmptest::TempDir dir;
    const std::string file = dir.Write("embedded.svg", Bytes(svg));
    std::string reason;
    const std::unique_ptr<AlphaPicture> picture = AlphaPicture::Load(file, 1, reason);
    ASSERT_NE(picture, nullptr) << reason;
    // This point is outside the 4 x 4 rectangle, so the blue can only come from the embedded
    // picture.
    EXPECT_EQ(picture->Image().pixel(10, 10), qRgba(0, 0, 255, 255));
    // The rectangle comes later in the file and is painted over the picture. The picture has no
    // red, so full red at (1, 1) shows that the local gradient was found.
    EXPECT_EQ(qRed(picture->Image().pixel(1, 1)), 255);
}

// ---------------------------------------------------------------------------
// The one-bit outline without a compositor, at the threshold.

struct AlphaCase {
    int alpha;
    bool inside;
};

// The values stand in pairs around the threshold, 127 being outside and 128 inside, with the two
// ends of the range added. The row's position is also its column in the test picture, so the
// values inside must stay next to each other for the single rectangle expected below.
constexpr AlphaCase kAlphaCases[] = {{0, false},   {1, false},   {126, false}, {127, false},
                                     {128, true},  {129, true},  {254, true},  {255, true}};
constexpr QRgb kColour = qRgb(200, 40, 90);

// One column a value, four rows high.
QImage AlphaColumns() {
    QImage image(static_cast<int>(std::size(kAlphaCases)), 4, QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(x, y, qRgba(qRed(kColour), qGreen(kColour), qBlue(kColour), kAlphaCases[x].alpha));
    // Premultiplying loses a little colour: 200 at alpha 128 is stored as 100 and comes back as
    // 199, which is why the comparison needs a tolerance.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Compares red, green and blue one by one, the tolerance included, and leaves alpha out.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(AlphaOutline, KeepsThePixelsAtLeastHalfOpaqueAndShowsThemInTheirOwnColour) {
    const QImage picture = AlphaColumns();
    // The smart pointer owns the region and releases it at the end of the test.
    const platform::GdiPtr<RegionData> region(CreateRegionFromAlpha(picture, kOutlineAlpha));
    const QImage shown = OpaqueInsideOutline(picture, kWhite);
    ASSERT_EQ(shown.size(), picture.size());
    for (int x = 0; x < picture.width(); ++x) {
        const AlphaCase& c = kAlphaCases[x];
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        bool inRegion = false;
        // A rectangle's right and bottom edges lie just outside it. For the region expected here
        // left is 4, so column 3, alpha 127, is out and column 4, alpha 128, is in. The rectangle
        // must also span all four rows.
        for (const RECT& r : region->rects) inRegion |= r.left <= x && x < r.right && r.top == 0 && r.bottom == 4;
        EXPECT_EQ(inRegion, c.inside);
        // Premultiplied at 128 and back: a step or two of rounding.
        if (c.inside) EXPECT_TRUE(Near(shown.pixel(x, 2), kColour, 2)) << std::hex << shown.pixel(x, 2);
        else EXPECT_EQ(shown.pixel(x, 2), kWhite);
    }
    // Equal rows make one band: one rectangle for the four columns inside.
    EXPECT_EQ(region->rects.size(), 1u);
}

TEST(AlphaOutline, InputThresholdKeepsAllButTheNearlyTransparent) {
    const platform::GdiPtr<RegionData> region(CreateRegionFromAlpha(AlphaColumns(), kInputAlpha));
    ASSERT_EQ(region->rects.size(), 1u);
    // Column 2 holds alpha 126, the next value after 1 in the table, so this places the input
    // threshold somewhere from 2 to 126 and no closer.
    EXPECT_EQ(region->rects[0].left, 2) << "alpha 0 and 1 let the pointer through";
}

// With TRNS=0 the window has no outline, so the dial's transparent corner has to be filled with
// something: white, in a format without alpha.
TEST_F(ClockTest, AlphaDialWithoutTransparencyIsDrawnOverWhiteInAPlainWindow) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("soft-shadow.png"), "TRNS=0\n"));
    ASSERT_NE(f.AlphaDial(), nullptr);
    EXPECT_TRUE(f.mask().isEmpty());
    EXPECT_EQ(f.ComposedFace().pixel(0, 0), kWhite);
    EXPECT_EQ(f.ComposedFace().format(), QImage::Format_RGB32);
}

// Goes from PNG to BMP to SVG in one running clock. FreeImage comes before each new load, and
// after it the holder of the other kind must be null.
TEST_F(ClockTest, AlphaDialAndBmpDialReplaceEachOtherWithoutLeftovers) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("soft-shadow.png"), "TRNS=1\n"));
    ASSERT_NE(f.AlphaDial(), nullptr);
    f.FreeImage();
    f.Settings.FileName = Dial("DEFAULT.BMP");
    ASSERT_EQ(f.LoadImage(), 0);
    EXPECT_EQ(f.AlphaDial(), nullptr);
    EXPECT_EQ(f.size(), QSize(200, 200));
    // The tick composes the face anew. The first dial was 232 x 232, so a face of 200 x 200 shows
    // that nothing of its size was kept.
    f.Timer1Timer();
    EXPECT_EQ(f.ComposedFace().size(), QSize(200, 200));
    f.FreeImage();
    f.Settings.FileName = Dial("vector.svg");
    ASSERT_EQ(f.LoadImage(), 0);
    // Both of the last two dials are 200 x 200, so here it is the null handle, and not the size,
    // that shows the BMP is gone.
    EXPECT_EQ(f.BmpHandle, nullptr);
    f.Timer1Timer();
    EXPECT_EQ(f.ComposedFace().size(), QSize(200, 200));
    EXPECT_TRUE(boxes.messages.isEmpty());
}

}  // namespace
}  // namespace clocktest
