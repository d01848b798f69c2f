// Dials that carry their own transparency: PNG pictures with an alpha channel,
// read through Qt's image reader, and SVG drawings, drawn at the screen's own
// resolution. BMP dials keep their reader and their colour-key outline.
#pragma once

#include "DrawingCost.h"
#include "gdi.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QByteArray;
class QPainter;
class QSvgRenderer;

// Alpha at or above which a pixel belongs to the one-bit outline: the dial
// is cut where it is at least half opaque.
inline constexpr int kOutlineAlpha = 128;
// Alpha at or above which a translucent window is kept, for the pointer and
// the eye: below it clicks reach what shows through, and the faintest end of
// a shadow (under 6 %) is not drawn.
inline constexpr int kInputAlpha = 16;
// What the face's memory budget counts for a picture with alpha.
inline constexpr unsigned kBitsPerAlphaPixel = 32;
// The drawing cost (DrawingCost, in pixels painted) an SVG dial may take at
// the size it is loaded at: up to 0.9 s on a machine that paints 1.5 ns a
// unit, the slowest rate velmorin_svg_cost_calibration finds.
inline constexpr double kMostDrawingCost = 600e6;

class AlphaPicture {
public:
    ~AlphaPicture();
    AlphaPicture(const AlphaPicture&) = delete;
    AlphaPicture& operator=(const AlphaPicture&) = delete;

    // Whether the file is one: a PNG signature, or an SVG by its name.
    // Anything else goes to the BMP reader.
    static bool IsAlphaPictureFile(const std::string& fileName);

    // Whether a picture of this logical size, whose decoder keeps
    // `heldBytes` beside its face, may be decoded (the clock's rule is
    // LoadedDial's).
    using Admission = std::function<bool(QSize own, std::uint64_t heldBytes)>;

    // The picture, or null with the reason in `reason`: a file that cannot be
    // read (not a regular file, or above 16 MiB), a picture of no size, one
    // that `admit` refuses (without one: whose face would not fit in memory
    // at `devicePixelRatio`), refused before its pixels are decoded, or an
    // SVG drawing that is not self-contained (CheckSvgDial) or would take
    // too long to draw. The file is read once, and only those bytes are decoded.
    static std::unique_ptr<AlphaPicture> Load(const std::string& fileName, double devicePixelRatio,
                                              std::string& reason, Admission admit = {});

    // A picture already decoded (a BMP dial's, its cut-out made
    // transparent), shown as a PNG is; null for a null image.
    static std::unique_ptr<AlphaPicture> FromImage(QImage premultiplied);

    // In logical pixels: the PNG's own, or the SVG's width and height (its
    // view box when it has none).
    QSize Size() const { return image_.size(); }
    // At logical size, premultiplied ARGB.
    const QImage& Image() const { return image_; }
    // At `device` pixels: an SVG drawn anew at that resolution, a PNG spread
    // over them as BMP pictures are. An SVG zoomed so far that drawing it
    // would cost more than kMostDrawingCost is drawn at the largest size
    // within it and spread over the rest.
    QImage AtDeviceSize(QSize device) const;
    // What an SVG drawing keeps beside its face's pixels (SvgDialContent),
    // within the face's memory budget with them.
    std::uint64_t HeldBytes() const { return heldBytes_; }

private:
    AlphaPicture() = default;
    static std::unique_ptr<AlphaPicture> LoadPng(const QByteArray& bytes, double devicePixelRatio,
                                                  const Admission& admit, std::string& reason);
    static std::unique_ptr<AlphaPicture> LoadSvg(const QByteArray& text, double devicePixelRatio,
                                                 const Admission& admit, std::string& reason);
    double DrawingCostAt(QSize device) const;
    void Draw(QPainter& painter, QSize device) const;

    QImage image_;
    std::unique_ptr<QSvgRenderer> svg_;
    std::uint64_t heldBytes_ = 0;
    DrawingCost drawing_;
};

// The pixels of at least `threshold` alpha, as a region in the image's pixels.
HRGN CreateRegionFromAlpha(const QImage& image, int threshold);

// The picture as a plain window without a compositor shows it: every pixel
// inside the outline (kOutlineAlpha) in its own colour at full opacity, every
// other one `outside`.
QImage OpaqueInsideOutline(const QImage& picture, QRgb outside);
