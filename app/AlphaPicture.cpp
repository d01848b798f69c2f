/*
 * Decides whether a dial file carries its own alpha, loads it as PNG or SVG, and derives window
 * outlines and opaque pixels from that alpha. Load checks the announced size against the face's
 * memory budget before it makes any pixels, then leaves a premultiplied picture at logical size in
 * image_; an SVG also keeps its renderer in svg_. Whether svg_ is set later tells AtDeviceSize to
 * draw anew or to scale. The two outline functions take a plain QImage and must agree on the
 * threshold where one cuts the window and the other fills it.
 */
#include "AlphaPicture.h"

#include "FaceMemory.h"
#include "device_pixels.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// sizeof also counts the literal's closing NUL, which is not part of the signature: 9 - 1 = 8
// bytes.
constexpr std::size_t kPngSignatureSize = sizeof kPngSignature - 1;
// An SVG dial is text of a few hundred kilobytes at most; a file beyond this
// is not read into memory at all.
constexpr qint64 kMostSvgBytes = qint64{16} << 20;

bool HasPngSignature(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(kPngSignatureSize);
    // A shorter file gives a short read; testing the length first keeps memcmp within the bytes
    // that were read.
    return head.size() == static_cast<qsizetype>(kPngSignatureSize) &&
           std::memcmp(head.constData(), kPngSignature, kPngSignatureSize) == 0;
}

bool HasSvgName(const std::string& fileName) {
    return QString::fromStdString(fileName).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

std::string SizeReason(QSize size, double scale) {
    return "a picture of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
           " pixels does not fit in memory at scale " + std::to_string(scale);
}

}  // namespace

// Defined here, where QSvgRenderer is a complete type: the unique_ptr member could not delete the
// class the header only declares.
AlphaPicture::~AlphaPicture() = default;

bool AlphaPicture::IsAlphaPictureFile(const std::string& fileName) {
    return HasPngSignature(fileName) || HasSvgName(fileName);
}

std::unique_ptr<AlphaPicture> AlphaPicture::Load(const std::string& fileName, double devicePixelRatio,
                                                 std::string& reason) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<AlphaPicture> picture(new AlphaPicture);
    const QString name = QString::fromStdString(fileName);
    // Content goes before name: a PNG called dial.svg is still read as PNG. A file that cannot be
    // opened has no signature either and gets its reason from the SVG branch.
    if (HasPngSignature(fileName)) {
        QImageReader reader(name, "png");
        // The reader's own limit stands behind the check of the header's size.
        QImageReader::setAllocationLimit(static_cast<int>(kFaceMemoryBudget >> 20));
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            reason = "not a PNG picture that can be read (" + reader.errorString().toStdString() + ")";
            return nullptr;
        }
        if (!FaceFitsMemoryBudget(size.width(), size.height(), kBitsPerAlphaPixel, devicePixelRatio)) {
            reason = SizeReason(size, devicePixelRatio);
            return nullptr;
        }
        QImage image;
        // The budget was checked for the header's size alone, so a decoded picture of another size
        // is refused.
        if (!reader.read(&image) || image.size() != size) {
            reason = "the PNG picture cannot be read (" + reader.errorString().toStdString() + ")";
            return nullptr;
        }
        picture->image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture->image_.isNull()) {
            reason = "no memory for the picture";
            return nullptr;
        }
        return picture;
    }

    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = "the file cannot be opened";
        return nullptr;
    }
    if (file.size() > kMostSvgBytes) {
        reason = "an SVG drawing of more than 16 MiB";
        return nullptr;
    }
    // The read is bounded as well, in case the file has grown since its size was asked.
    const QByteArray text = file.read(kMostSvgBytes);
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
    if (!FaceFitsMemoryBudget(size.width(), size.height(), kBitsPerAlphaPixel, devicePixelRatio)) {
        reason = SizeReason(size, devicePixelRatio);
        return nullptr;
    }
    // Must come before AtDeviceSize, which would otherwise take the PNG path and scale an image_
    // that is still null.
    picture->svg_ = std::move(svg);
    picture->image_ = picture->AtDeviceSize(size);
    if (picture->image_.isNull()) {
        reason = "no memory for the picture";
        return nullptr;
    }
    return picture;
}

QImage AlphaPicture::AtDeviceSize(QSize device) const {
    if (!svg_) return device == image_.size() ? image_ : ScaledToDevice(image_, device);
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // A new QImage holds undefined pixels; without this they would show wherever the drawing
    // paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg_->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    return image;
}

// Collects the runs of kept pixels in each row and merges equal neighbouring rows into bands, so a
// plain shape needs few rectangles. With threshold 128, a row of alphas 0, 200, 200, 0 gives the
// run 1 to 3, right end excluded. If row 0 and row 1 both look so, the result is one rectangle (1,
// 0, 3, 2).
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
            for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
            continue;
        }
        // An empty row comes here too and clears bandRuns, so an equal row below a gap starts new
        // rectangles instead of stretching the old ones across it.
        bandStart = rects.size();
        bandRuns = runs;
        for (const auto& [left, right] : runs) rects.push_back({left, y, right, y + 1});
    }
    // The caller now owns the region; until here the GdiPtr would have freed it on an exception.
    return region.release();
}

// Alpha 128 is kept and 127 is not: 0x80FF0000 becomes 0xFFFF0000, while 0x7FFF0000 becomes
// `outside`.
QImage OpaqueInsideOutline(const QImage& picture, QRgb outside) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);  // not premultiplied: the colours as drawn
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qAlpha(row[x]) >= kOutlineAlpha ? (row[x] | 0xFF000000u) : outside;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}
