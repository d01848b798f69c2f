// Draws one clock face off screen: the picture, then marks, hands and disc.
#pragma once

#include "FaceGeometry.h"
#include "gdi.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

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
// picture is already at device size (ScaledToDevice).
QImage ComposeFaceGround(const FaceLayout& layout, int width, int height, const QImage& devicePicture,
                         qreal scale, const FaceView& view = {});

// Draws the hands and disc onto image, which holds the ground under them, and
// returns boxes, in the image's pixels, that hold every pixel they may cover:
// one box per hand and the disc's, far smaller together than their bounding
// box. Anti-aliased, they take in the device pixels it touches in part.
QRegion DrawFaceHands(QImage& image, const FaceLayout& layout, const FaceView& view = {});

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
