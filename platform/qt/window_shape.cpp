#include "platform/qt/window_shape.h"

#include "platform/qt/region_qt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

bool ShapeExtensionPresent(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
    return ext && ext->present;
}

int16_t ClampCoord(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, -32768, 32767)); }
uint16_t ClampSize(LONG v) { return static_cast<uint16_t>(std::clamp<LONG>(v, 0, 65535)); }

}  // namespace

WindowShape::WindowShape(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

WindowShape::~WindowShape() = default;

void WindowShape::SetWindowRgn(HRGN region) {
    region_.reset(region);
    Apply();
}

bool WindowShape::eventFilter(QObject* watched, QEvent* event) {
    // A re-created native window starts unshaped: give it the region again.
    if (watched == window_ && event->type() == QEvent::WinIdChange && region_) Apply();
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
    } else {
        window_->setMask(RegionToQRegion(region_.get()));
    }
}

bool WindowShape::ApplyX11() {
    xcb_connection_t* c = X11Connection();
    if (!c || !window_->testAttribute(Qt::WA_WState_Created)) return false;
    if (!ShapeExtensionPresent(c)) return false;
    const xcb_window_t win = static_cast<xcb_window_t>(window_->winId());

    const bool tooDetailed = region_ && region_->rects.size() > kMostRectanglesForX;
    if (tooDetailed) {
        qWarning("velmorin: the picture's outline has %zu rectangles, more than the X server can take "
                 "safely (%zu); the window stays rectangular",
                 region_->rects.size(), kMostRectanglesForX);
    }
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        if (!region_ || tooDetailed) {
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, win, 0, 0, XCB_PIXMAP_NONE);
            continue;
        }
        const std::vector<RECT>& rects = region_->rects;
        std::vector<xcb_rectangle_t> piece;
        piece.reserve(std::min<std::size_t>(rects.size(), kRectanglesPerRequest));
        xcb_shape_op_t op = XCB_SHAPE_SO_SET;
        std::size_t i = 0;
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

void SkipTaskbar(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
    const xcb_atom_t atoms[] = {InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                InternAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Before the first map the window manager reads the property as it stands;
    // Qt keeps atoms it does not manage when it adds its own.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, state, XCB_ATOM_ATOM, 32, 2, atoms);
    xcb_flush(c);
}

QPoint ScreenPosition(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created)) return window->pos();
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
    if (!geometry) return window->pos();
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, geometry->root, 0, 0), nullptr);
    const QPoint position = at ? QPoint(at->dst_x, at->dst_y) : window->pos();
    std::free(at);
    std::free(geometry);
    return position;
}

bool StartSystemMove(QWidget* window, QPoint globalPos) {
    xcb_connection_t* c = X11Connection();
    if (!c) {
        QWindow* handle = window->windowHandle();
        return handle && handle->startSystemMove();
    }
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
    if (!geometry) return false;
    const xcb_window_t root = geometry->root;
    std::free(geometry);

    const xcb_atom_t moveResize = InternAtom(c, "_NET_WM_MOVERESIZE");
    xcb_get_property_reply_t* supported = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, InternAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool canMove = false;
    if (supported && supported->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported));
        const int count = xcb_get_property_value_length(supported) / 4;
        canMove = std::find(atoms, atoms + count, moveResize) != atoms + count;
    }
    std::free(supported);
    if (!canMove) return false;

    // The window manager takes the pointer over from here (EWMH _NET_WM_MOVERESIZE).
    constexpr uint32_t kMove = 8, kLeftButton = 1, kSourceApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = win;
    message.type = moveResize;
    message.data.data32[0] = static_cast<uint32_t>(globalPos.x());
    message.data.data32[1] = static_cast<uint32_t>(globalPos.y());
    message.data.data32[2] = kMove;
    message.data.data32[3] = kLeftButton;
    message.data.data32[4] = kSourceApplication;
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}
