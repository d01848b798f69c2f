/*
 * Cuts a top-level widget to a region, on X11 by sending its rectangles through the SHAPE
 * extension and elsewhere by a Qt mask. SetWindowRgn stores the region and the picture size it is
 * measured in, and Apply tries ApplyX11 before falling back to the mask. The event filter runs
 * Apply again when the native window is replaced or its device size changes. The stored region
 * stays in picture pixels and is scaled afresh on every pass, so repeated resizes add up no
 * rounding.
 */
#include "window_shape.h"

#include "device_pixels.h"
#include "pixel_scale.h"
#include "region_qt.h"
#include "x11.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace {

// Asked before any shape request, because xcb shuts down a connection on which a request of an
// absent extension is made. The lookup gives null on a failed connection.
bool ShapeExtensionPresent(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
    return ext && ext->present;
}

// X rectangles hold 16-bit signed origins and 16-bit unsigned sizes. A bare cast would wrap 40000
// to -25536; clamping gives 32767.
int16_t ClampCoord(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, -32768, 32767)); }
uint16_t ClampSize(LONG v) { return static_cast<uint16_t>(std::clamp<LONG>(v, 0, 65535)); }

}  // namespace

// The widget is also the QObject parent, so this object is deleted with it and window_ stays valid
// for as long as events arrive.
WindowShape::WindowShape(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

WindowShape::~WindowShape() = default;

// Apply runs for a null region too, since the shape set earlier has to be taken off the window.
void WindowShape::SetWindowRgn(HRGN region, QSize pictureSize) {
    region_.reset(region);
    pictureSize_ = pictureSize;
    Apply();
}

QSize WindowShape::SourceSize() const { return pictureSize_.isEmpty() ? window_->size() : pictureSize_; }

bool WindowShape::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && region_) {
        switch (event->type()) {
        case QEvent::WinIdChange:  // a re-created native window starts unshaped
            Apply();
            break;
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:  // a screen of another scale
            // Skips events that leave the device size as it was last sent. WinIdChange above has
            // no such test: the size may be equal while the new window has no shape.
            if (DeviceSize(*window_) != appliedFor_) Apply();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowShape::Apply() {
    if (ApplyX11()) return;
    if (!region_) {
        window_->clearMask();
    } else if (region_->rects.empty()) {
        // An empty QRegion would remove the mask; a region beside the window
        // leaves none of it instead.
        window_->setMask(QRegion(-1, -1, 1, 1));
    } else if (SourceSize() == window_->size()) {
        window_->setMask(RegionToQRegion(region_.get()));
    } else {
        // Zoomed: the mask is in the window's logical pixels.
        const QSize source = SourceSize();
        RegionData zoomed;
        zoomed.rects = ScaleRegionRects(*region_, PixelMapping(source.width(), window_->width()),
                                        PixelMapping(source.height(), window_->height()));
        window_->setMask(zoomed.rects.empty() ? QRegion(-1, -1, 1, 1) : RegionToQRegion(&zoomed));
    }
}

bool WindowShape::ApplyX11() {
    xcb_connection_t* c = X11Connection();
    // winId() would force a native window into being, so a widget without one is left to the mask.
    if (!c || !window_->testAttribute(Qt::WA_WState_Created)) return false;
    if (!ShapeExtensionPresent(c)) return false;
    const xcb_window_t win = static_cast<xcb_window_t>(window_->winId());

    const bool tooDetailed = region_ && region_->rects.size() > kMostRectanglesForX;
    if (tooDetailed) {
        qWarning("velmorin: the picture's outline has %zu rectangles, more than the X server can take "
                 "safely (%zu); the window stays rectangular",
                 region_->rects.size(), kMostRectanglesForX);
    }
    // In device pixels, through the mapping that scales the picture too.
    const QSize device = DeviceSize(*window_);
    // Recorded even when no rectangles are sent, so a region that is too detailed does not warn
    // again until the device size changes.
    appliedFor_ = device;
    const QSize source = SourceSize();
    const bool scaling = device != source;
    // Computed once for both shape kinds, and left empty when the region's own rectangles can be
    // sent unscaled.
    const std::vector<RECT> scaled =
        region_ && !tooDetailed && scaling
            ? ScaleRegionRects(*region_, PixelMapping(source.width(), device.width()),
                               PixelMapping(source.height(), device.height()))
            : std::vector<RECT>{};
    // The bounding shape limits what is drawn and the input shape where the pointer hits, so both
    // get the same rectangles.
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        if (!region_ || tooDetailed) {
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, win, 0, 0, XCB_PIXMAP_NONE);
            continue;
        }
        const std::vector<RECT>& rects = scaling ? scaled : region_->rects;
        std::vector<xcb_rectangle_t> piece;
        piece.reserve(std::min<std::size_t>(rects.size(), kRectanglesPerRequest));
        xcb_shape_op_t op = XCB_SHAPE_SO_SET;
        std::size_t i = 0;
        // The body runs once even without rectangles: a SET of none makes the shape empty, where
        // skipping the request would keep the old one. With 70000 rectangles the pieces hold
        // 32765, 32765 and 4470, the first replacing the old shape and the others joined to it.
        do {
            piece.clear();
            for (; i < rects.size() && piece.size() < kRectanglesPerRequest; ++i) {
                const RECT& r = rects[i];
                piece.push_back({ClampCoord(r.left), ClampCoord(r.top), ClampSize(r.right - r.left),
                                 ClampSize(r.bottom - r.top)});
            }
            // Pieces keep the y-x banded order of the region, so the server may
            // take them as YXBanded only within one piece; unions merge them.
            xcb_shape_rectangles(c, op, kind, XCB_CLIP_ORDERING_YX_BANDED, win, 0, 0,
                                 static_cast<uint32_t>(piece.size()), piece.data());
            op = XCB_SHAPE_SO_UNION;
        } while (i < rects.size());
    }
    xcb_flush(c);
    return true;
}
