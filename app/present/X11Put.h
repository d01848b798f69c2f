// Sends part of an image straight to an X window with PutImage, bypassing
// Qt's backing store: a tick changes a few thousand pixels, and the repaint
// machinery costs more than the pixels.
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

// Whether the server takes pixels of this depth as 32-bit words in the
// client's byte order, which a QImage of 32 bits already is.
bool TakesImageAsItIs(const xcb_setup_t* setup, std::uint8_t depth);

// A GC for drawing into `window` and drawables like it, without exposure
// events, once the window's depth is known to take a QImage's 32-bit pixels
// as they are; 0 otherwise. The window's depth goes to `depth`.
xcb_gcontext_t ImageGcFor(xcb_connection_t* connection, xcb_window_t window, std::uint8_t& depth);

// Puts `area` of a 32-bit image at `to` in a drawable of `depth`, in as many
// PutImage requests as the server's request length asks; `rows` is the
// caller's scratch, kept so that sending allocates nothing. False when one
// row does not fit in a request.
bool PutImageArea(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                  const QImage& image, const QRect& area, QPoint to, std::vector<std::uint8_t>& rows);

class X11Put {
public:
    explicit X11Put(xcb_connection_t* connection) : connection_(connection) {}
    ~X11Put();
    X11Put(const X11Put&) = delete;
    X11Put& operator=(const X11Put&) = delete;

    // Puts these areas of a 32-bit image at the same place in `window`,
    // whose device pixels the image has. False when this window or image
    // cannot be sent this way (another depth, a server of the other byte
    // order): the caller then paints through Qt.
    bool Put(xcb_window_t window, const QImage& image, const std::vector<QRect>& areas);

private:
    bool Prepare(xcb_window_t window);
    void Release();

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    bool usable_ = false;
    std::vector<std::uint8_t> rows_;  // kept between ticks: a tick allocates nothing
};
