// Draws one clock face off screen: the picture, then marks, hands and disc.
#pragma once

#include "app/FaceGeometry.h"
#include "platform/gdi.h"

#include <QColor>
#include <QImage>

QColor ColorFromTable(std::uint32_t bbggrr);

// A new white image of the client size with the face drawn over the picture
// (a null picture: the marks and hands go on white). The picture is the DIB
// already turned into a QImage, which the window keeps while it is loaded.
QImage ComposeFaceImage(const FaceLayout& layout, int width, int height, const QImage& picture);
