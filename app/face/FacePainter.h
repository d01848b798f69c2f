// Draws one clock face off screen: the picture, then marks, hands and disc.
#pragma once

#include "FaceGeometry.h"
#include "gdi.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstddef>
#include <map>
#include <vector>

QColor ColorFromTable(std::uint32_t bbggrr);

// How the face is drawn beyond its layout. Zoomed, the face keeps the
// coordinates of the picture's own pixels and is spread over the window's
// device pixels as on a screen of scale times zoom: the picture through the
// same mapping, marks and hands at the device's resolution. Smooth marks,
// hands and disc are anti-aliased.
struct FaceView {
    int scalePercent = 100;
    bool smooth = false;
    friend bool operator==(const FaceView&, const FaceView&) = default;
};

// The window's logical size for a face of this size at a zoom.
QSize ZoomedSize(QSize own, int scalePercent);

// A new white image of the client size with the face drawn over the picture
// (a null picture: the marks and hands go on white). The picture is the DIB
// already turned into a QImage, which the window keeps while it is loaded.
//
// On a screen scaled by `scale` the image has the window's device pixels
// (DeviceSize) and that device pixel ratio: the picture is spread over them
// by ScaledToDevice, as the window's outline is, and the marks and hands are
// drawn at the device's own resolution. At scale 1 the image is the plain
// client-size face.
QImage ComposeFaceImage(const FaceLayout& layout, int width, int height, const QImage& picture, qreal scale = 1,
                        const FaceView& view = {});

// The same face in two steps, with the pixels of one pass. The ground
// (white, picture, marks) does not change from second to second, so a window
// keeps it and each tick draws only the hands and disc over it. Here the
// picture is already at device size (ScaledToDevice). A translucent ground
// starts transparent instead of white and keeps the picture's alpha.
QImage ComposeFaceGround(const FaceLayout& layout, int width, int height, const QImage& devicePicture,
                         qreal scale, const FaceView& view = {}, bool translucent = false);

// The device pixels aliased hands and the disc cover, kept by where they
// stand: traced the first time a hand stands somewhere, drawing it there
// again is its runs of pixels filled, without the painter's stroker, which
// costs most of a tick.
// Coverage does not depend on the colour, and aliased drawing of an opaque
// colour leaves every pixel either untouched or in that colour.
class HandCoverage {
public:
    struct Run {
        int y, left, right;  // right excluded
    };
    struct Pixels {
        bool exact = true;  // false: drawn in part somewhere, so always painted
        std::vector<Run> runs;
        std::size_t count = 0;  // of pixels in the runs
    };
    // kind, the two points (or the disc's box) and the pen's width
    using Shape = std::array<int, 6>;

    // Forgets what was found for another image size or mapping.
    void Use(QSize deviceSize, qreal scale, int scalePercent);
    const Pixels* Find(const Shape& shape) const;
    const Pixels& Keep(const Shape& shape, Pixels pixels);

private:
    QSize size_;
    qreal scale_ = 0;
    int scalePercent_ = 0;
    std::map<Shape, Pixels> shapes_;
    std::size_t bytes_ = 0;
};

// Where DrawFaceHands drew, beyond the boxes it returns.
struct DrawnHands {
    // When every shape was filled from its coverage, exactly their pixels
    // (and no boxes are returned); otherwise empty. The first `stillRuns` of
    // them are the hour and minute hands'.
    std::vector<HandCoverage::Run> runs;
    std::size_t stillRuns = 0;
    // Of the boxes returned, the second hand's and the disc's: where the hour
    // and minute hands stand still, all that a tick changes.
    QRegion secondHandBoxes;
    // With the runs: the pixels under the second hand's and the disc's runs
    // before they were filled, in the order of the runs. Put back in the
    // reverse order, they leave the image as the hour and minute hands left it.
    std::vector<QRgb> underSecondHand;
};

// Draws the hands and disc onto image, which holds the ground under them, and
// returns boxes, in the image's pixels, that hold every pixel they may cover:
// one box per hand and the disc's, far smaller together than their bounding
// box. Anti-aliased, they take in the device pixels it touches in part.
// With a coverage, aliased hands (and the second hand only when
// `coverSecondHand`: a sweeping one seldom stands in the same place twice)
// are filled from it, pixel for pixel as the painter would draw them; see
// DrawnHands for what `drawn` is given. `stillHandsInPlace`: the image holds
// these hour and minute hands already, filled from the coverage, and nothing
// over them, so they need not be filled again.
QRegion DrawFaceHands(QImage& image, const FaceLayout& layout, const FaceView& view = {},
                      HandCoverage* coverage = nullptr, bool coverSecondHand = true, DrawnHands* drawn = nullptr,
                      bool stillHandsInPlace = false);

// What the ground depends on besides the picture.
struct FaceGroundKey {
    int width = 0, height = 0;
    qreal scale = 1;
    FaceView view;
    bool drawMarks = false;
    std::uint32_t markColor = 0;
    std::array<FaceBox, kMarkCount> markBoxes{};
    friend bool operator==(const FaceGroundKey&, const FaceGroundKey&) = default;
};
FaceGroundKey GroundKeyOf(const FaceLayout& layout, int width, int height, qreal scale,
                          const FaceView& view = {});
