/*
 * Sends rectangles of a 32-bit image to an X window as PutImage requests, without converting
 * pixels. Put checks the image format, has Prepare fetch the window's depth and a graphics
 * context, then passes each area to PutImageArea and flushes once. Prepare keeps its result, good
 * or bad, until the window id changes.
 */
#include "X11Put.h"

#include "x11.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPutImageHeaderBytes = 24;
constexpr std::size_t kLongestPutImageBytes = 64 * 1024;

}  // namespace

// The pixels go out as they lie in memory, so the server must share this machine's byte order and
// store the depth in 32 bits per pixel. A depth the server does not list gives false.
bool TakesImageAsItIs(const xcb_setup_t* setup, std::uint8_t depth) {
    const std::uint8_t ours = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != ours) return false;
    xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup);
    for (; format.rem; xcb_format_next(&format))
        if (format.data->depth == depth) return format.data->bits_per_pixel == 32;
    return false;
}

X11Put::~X11Put() { Release(); }

void X11Put::Release() {
    if (gc_) xcb_free_gc(connection_, gc_);
    gc_ = 0;
    window_ = XCB_WINDOW_NONE;
    usable_ = false;
}

// Waits for the server's reply about the geometry, hence the caching in Prepare. Returns 0 when
// the window cannot take the image; depth may have been written by then.
xcb_gcontext_t ImageGcFor(xcb_connection_t* connection, xcb_window_t window, std::uint8_t& depth) {
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) return 0;
    depth = geometry->depth;
    if ((depth != 24 && depth != 32) || !TakesImageAsItIs(xcb_get_setup(connection), depth)) return 0;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return gc;
}

bool X11Put::Prepare(xcb_window_t window) {
    // A refusal is remembered too, so an unsuitable window costs no round trip at each frame.
    if (window == window_) return usable_;
    Release();
    window_ = window;
    // Once per native window: Qt makes a new one when the clock turns translucent.
    gc_ = ImageGcFor(connection_, window, depth_);
    usable_ = gc_ != 0;
    return usable_;
}

bool X11Put::Put(xcb_window_t window, const QImage& image, const std::vector<QRect>& areas) {
    if (!connection_ || window == XCB_WINDOW_NONE) return false;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    if (!Prepare(window)) return false;
    for (const QRect& area : areas)
        if (!PutImageArea(connection_, window_, gc_, depth_, image, area, area.topLeft(), rows_)) return false;
    xcb_flush(connection_);
    return true;
}

bool PutImageArea(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                  const QImage& image, const QRect& area, QPoint to, std::vector<std::uint8_t>& rows) {
    const QRect sent = area & image.rect();
    if (sent.isEmpty()) return true;
    // Clipping moves the destination along: an area starting at x = -5 and meant for x = 10 is
    // sent from x = 0 to x = 15.
    to += sent.topLeft() - area.topLeft();
    const std::size_t rowBytes = static_cast<std::size_t>(sent.width()) * 4;
    // Within the server's longest request, and short enough that the rows'
    // scratch stays small even when a whole face is sent.
    const std::size_t requestBytes = std::min<std::size_t>(
        static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4, kLongestPutImageBytes);
    // At least one row must fit; otherwise rowsPerRequest would be 0 and the loop below would
    // never advance.
    if (requestBytes < kPutImageHeaderBytes + rowBytes) return false;
    // For example, 500 pixels make rows of 2000 bytes; (65536 - 24) / 2000 gives 32 rows, so 500
    // rows take 16 requests, the last with 20.
    const int rowsPerRequest =
        static_cast<int>(std::min<std::size_t>((requestBytes - kPutImageHeaderBytes) / rowBytes, sent.height()));
    const std::size_t bufferBytes = rowBytes * rowsPerRequest;
    // Only grows, so the caller's buffer is reused from one area and frame to the next.
    if (rows.size() < bufferBytes) rows.resize(bufferBytes);
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    for (int top = sent.top(); top <= sent.bottom(); top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, sent.bottom() + 1 - top);
        // Rows are packed together because the image's stride spans its full width, while the
        // request expects only the sent columns.
        for (int r = 0; r < count; ++r)
            std::memcpy(rows.data() + r * rowBytes, bits + (top + r) * stride + sent.left() * 4, rowBytes);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(sent.width()),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(to.x()),
                      static_cast<std::int16_t>(to.y() + top - sent.top()), 0, depth,
                      static_cast<std::uint32_t>(count * rowBytes), rows.data());
    }
    return true;
}
