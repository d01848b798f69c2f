/*
 * Loads a dial with transparency from a PNG or SVG file, gives its picture at a wanted device
 * size, and turns alpha into a window region or a hard-edged opaque picture. Load reads the file
 * under a size cap, tells the format from the bytes and then the name, and has the admission
 * function judge the size before the face's pixels are allocated. A PNG keeps just its decoded
 * image and is scaled from it; an SVG keeps its renderer and is drawn anew for each size, within a
 * cost limit. A failed load returns null with the cause in `reason`.
 */
#include "AlphaPicture.h"

#include "FaceMemory.h"
#include "SvgDialCheck.h"
#include "device_pixels.h"
#include "file.h"
#include "png_chunks.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A dial is a picture of a few hundred kilobytes at most; a file beyond this
// is refused before it is read.
constexpr std::uint64_t kMostDialBytes = std::uint64_t{16} << 20;
constexpr std::size_t kPngSignatureSize = 8;
constexpr const char* kTooCostly = "the SVG drawing would take more than a second to draw";

bool HasSvgName(const std::string& fileName) {
    return QString::fromStdString(fileName).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

bool IsPng(const QByteArray& bytes) {
    return imaging::HasPngSignature(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size()));
}

// Up to `most` bytes of a regular file, read from one descriptor: what is
// checked is what is decoded. A FIFO, a device or a folder fails at once.
std::optional<QByteArray> ReadDial(const std::string& fileName, std::uint64_t most, std::string& reason) {
    std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(fileName.c_str());
    if (!file) {
        reason = "the file cannot be opened (or is not a regular file)";
        return std::nullopt;
    }
    // The cap is on the whole file even when a few bytes are wanted, so the 8-byte look at a 20
    // MiB file fails too.
    if (file->Size() > kMostDialBytes) {
        reason = "a picture file of more than 16 MiB";
        return std::nullopt;
    }
    // To one byte past the size fstat gave: a file that has grown beyond
    // the cap since is caught too.
    const std::uint64_t wanted = std::min(most, file->Size() + 1);
    // A 1000-byte file gets a buffer of 1001 bytes, or of 8 when `most` is 8. The bytes start
    // uninitialised, so the truncate below must cut off what the read did not fill.
    QByteArray bytes(static_cast<qsizetype>(wanted), Qt::Uninitialized);
    std::size_t got = 0;
    if (!file->Read(bytes.data(), bytes.size(), got)) {
        reason = "the file cannot be read";
        return std::nullopt;
    }
    if (got > kMostDialBytes) {
        reason = "a picture file of more than 16 MiB";
        return std::nullopt;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

std::string SizeReason(QSize size, double scale) {
    return "a picture of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
           " pixels does not fit in memory at scale " + std::to_string(scale);
}

}  // namespace

AlphaPicture::~AlphaPicture() = default;

bool AlphaPicture::IsAlphaPictureFile(const std::string& fileName) {
    // The name alone decides here: a missing or broken .svg still answers true, and its fault is
    // reported by Load.
    if (HasSvgName(fileName)) return true;
    std::string reason;
    const std::optional<QByteArray> head = ReadDial(fileName, kPngSignatureSize, reason);
    return head && IsPng(*head);
}

std::unique_ptr<AlphaPicture> AlphaPicture::Load(const std::string& fileName, double devicePixelRatio,
                                                 std::string& reason, Admission admit) {
    // Without a rule from the caller, a picture is admitted when the memory budget leaves it a
    // scale other than 0 beside the bytes already held.
    if (!admit)
        admit = [devicePixelRatio](QSize own, std::uint64_t heldBytes) {
            return ScaleWithinBudgetBeside(own.width(), own.height(), kBitsPerAlphaPixel, devicePixelRatio, 100,
                                           heldBytes) != 0;
        };
    // Qt's readers refuse a larger picture of their own, embedded ones too.
    QImageReader::setAllocationLimit(static_cast<int>(kFaceMemoryBudget >> 20));
    // One byte more than the cap is asked for, since ReadDial can notice a file that grew past the
    // cap only if it may read that far.
    const std::optional<QByteArray> bytes = ReadDial(fileName, kMostDialBytes + 1, reason);
    if (!bytes) return nullptr;
    // The signature goes before the name, so a PNG picture named .svg is decoded as PNG.
    if (IsPng(*bytes)) return LoadPng(*bytes, devicePixelRatio, admit, reason);
    if (HasSvgName(fileName)) return LoadSvg(*bytes, devicePixelRatio, admit, reason);
    reason = "neither a PNG picture nor an SVG drawing";
    return nullptr;
}

// The image is kept as it is, without conversion, so the caller must pass it premultiplied. With
// no renderer set, AtDeviceSize scales it like a PNG.
std::unique_ptr<AlphaPicture> AlphaPicture::FromImage(QImage premultiplied) {
    if (premultiplied.isNull()) return nullptr;
    std::unique_ptr<AlphaPicture> picture(new AlphaPicture);
    picture->image_ = std::move(premultiplied);
    return picture;
}

std::unique_ptr<AlphaPicture> AlphaPicture::LoadPng(const QByteArray& bytes, double devicePixelRatio,
                                                    const Admission& admit, std::string& reason) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto length = static_cast<std::size_t>(bytes.size());
    if (imaging::PngIsCutShort(data, length)) {
        reason = "the PNG picture is cut short (a chunk runs past the end of the file)";
        return nullptr;
    }
    // Qt inflates a PNG's text while reading its header, before the size
    // can be checked: the clock uses no text, and the reader gets none.
    const std::vector<unsigned char> png = imaging::PngWithoutText(data, length);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header without decoding the pixels, so admit can refuse a huge
    // picture before read allocates it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        reason = "not a PNG picture that can be read (" + reader.errorString().toStdString() + ")";
        return nullptr;
    }
    if (!admit(size, 0)) {
        reason = SizeReason(size, devicePixelRatio);
        return nullptr;
    }
    QImage image;
    // The decoded size must equal the header's, because that is the size admit agreed to.
    if (!reader.read(&image) || image.size() != size) {
        reason = "the PNG picture cannot be read (" + reader.errorString().toStdString() + ")";
        return nullptr;
    }
    std::unique_ptr<AlphaPicture> picture(new AlphaPicture);
    picture->image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture->image_.isNull()) {
        reason = "no memory for the picture";
        return nullptr;
    }
    return picture;
}

std::unique_ptr<AlphaPicture> AlphaPicture::LoadSvg(const QByteArray& text, double devicePixelRatio,
                                                    const Admission& admit, std::string& reason) {
    SvgDialContent content;
    // This runs before the renderer parses the text, and fills in the character count and the byte
    // count that the checks below use.
    if (!CheckSvgDial(text, kFaceMemoryBudget, content, reason)) return nullptr;
    // Laying out the text is much of the measuring itself.
    const double textCost = kPixelsPerCharacter * static_cast<double>(content.characters);
    if (textCost > kMostDrawingCost) {
        reason = kTooCostly;
        return nullptr;
    }
    auto svg = std::make_unique<QSvgRenderer>();
    if (!svg->load(text) || !svg->isValid()) {
        reason = "not an SVG drawing that can be read";
        return nullptr;
    }
    const QSize size = svg->defaultSize();
    if (!size.isValid() || size.isEmpty()) {
        reason = "the SVG drawing has no size (neither width and height nor a view box)";
        return nullptr;
    }
    // The face is judged alone first and then beside the parsed drawing's memory. The second test
    // covers both; the first is there to give the more exact reason.
    if (!admit(size, 0)) {
        reason = SizeReason(size, devicePixelRatio);
        return nullptr;
    }
    if (!admit(size, content.bytes)) {
        reason = "the SVG drawing and its face do not fit in memory at scale " + std::to_string(devicePixelRatio);
        return nullptr;
    }
    std::unique_ptr<AlphaPicture> picture(new AlphaPicture);
    picture->svg_ = std::move(svg);
    picture->heldBytes_ = content.bytes;
    // The renderer must already be in svg_, since Draw uses it. image_ is still null at this
    // point, so costs are reckoned from the drawing's default size.
    picture->drawing_ = MeasureDrawing(size, [&](QPainter& painter) { picture->Draw(painter, size); });
    // Text layout costs the same at every size, so it joins the steps and not the area.
    picture->drawing_.steps += textCost;
    const QSize device = DeviceSize(size, devicePixelRatio);
    if (picture->DrawingCostAt(device) > kMostDrawingCost) {
        reason = kTooCostly;
        return nullptr;
    }
    // Drawn at the default size, so DrawingCostAt has the same base before and after image_ is
    // set.
    picture->image_ = picture->AtDeviceSize(size);
    if (picture->image_.isNull()) {
        reason = "no memory for the picture";
        return nullptr;
    }
    return picture;
}

double AlphaPicture::DrawingCostAt(QSize device) const {
    const QSize own = image_.isNull() ? svg_->defaultSize() : image_.size();
    // The cost follows the ratio of areas: a 200 x 200 drawing shown at 400 x 400 is asked for at
    // 4. Widths become double before multiplying, so large sizes cannot overflow an int.
    return drawing_.At(static_cast<double>(device.width()) * device.height() /
                       (static_cast<double>(own.width()) * own.height()));
}

void AlphaPicture::Draw(QPainter& painter, QSize device) const {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg_->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
}

QImage AlphaPicture::AtDeviceSize(QSize device) const {
    // At its own size the image is returned as a shared QImage, without copying pixels.
    if (!svg_) return device == image_.size() ? image_ : ScaledToDevice(image_, device);
    QSize drawn = device;
    const double cost = DrawingCostAt(device);
    if (cost > kMostDrawingCost && drawing_.area > 0) {
        // Only the area grows with the size; the load made sure the rest fits.
        const double shrink = std::sqrt(std::max(0.0, kMostDrawingCost - drawing_.steps) / (cost - drawing_.steps));
        // With a limit of 100, steps of 20 and a cost of 340, shrink is sqrt(80 / 320) = 0.5, so
        // 800 x 600 is drawn at 400 x 300 and enlarged afterwards. The casts round down, and the
        // floor of 1 keeps a side from becoming 0, which would give a null image.
        drawn = QSize(std::max(1, static_cast<int>(device.width() * shrink)),
                      std::max(1, static_cast<int>(device.height() * shrink)));
    }
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // A new QImage holds uninitialised pixels, which would show wherever the drawing paints
    // nothing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is returned or scaled.
        QPainter painter(&image);
        Draw(painter, drawn);
    }
    return drawn == device ? image : ScaledToDevice(image, device);
}

// Builds the region of pixels whose alpha is at least `threshold`, as bands of rectangles from top
// to bottom and left to right. The caller owns the result, which has no rectangles when no pixel
// qualifies.
HRGN CreateRegionFromAlpha(const QImage& image, int threshold) {
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    platform::GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    std::vector<RECT>& rects = region->rects;
    std::vector<std::pair<int, int>> runs, bandRuns;
    std::size_t bandStart = 0;  // the first rectangle of the last band
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        runs.clear();
        // The loop header does not advance x: a transparent pixel steps it by one, and a run moves
        // it to the run's end.
        for (int x = 0; x < argb.width();) {
            if (qAlpha(row[x]) < threshold) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < argb.width() && qAlpha(row[x]) >= threshold) ++x;
            runs.emplace_back(left, x);
        }
        // A row like the one above only makes its band taller.
        if (!runs.empty() && runs == bandRuns && bandStart < rects.size() && rects.back().bottom == y) {
            // If rows 0 and 1 both cover 10 up to 20, the single rectangle {10, 0, 20, 2} results.
            // Right and bottom lie just outside the area.
            for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
            continue;
        }
        // An empty row also comes here and clears bandRuns, so an equal row below the gap starts a
        // new band.
        bandStart = rects.size();
        bandRuns = runs;
        for (const auto& [left, right] : runs) rects.push_back({left, y, right, y + 1});
    }
    return region.release();
}

// Pixels at or above kOutlineAlpha keep their colour and become fully opaque; the rest take
// `outside`. No blended edge remains.
QImage OpaqueInsideOutline(const QImage& picture, QRgb outside) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);  // not premultiplied: the colours as drawn
    for (int y = 0; y < image.height(); ++y) {
        // scanLine detaches the image if it shares its pixels with `picture`, so the caller's copy
        // stays unchanged.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qAlpha(row[x]) >= kOutlineAlpha ? (row[x] | 0xFF000000u) : outside;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}
