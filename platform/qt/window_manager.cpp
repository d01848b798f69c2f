#include "window_manager.h"

#include "device_pixels.h"
#include "x11.h"

#include <QWidget>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <thread>

namespace {

// Returns device pixels. A property that is not set has format 0 and gives nullopt, as does any
// length other than four 32-bit values (16 bytes).
std::optional<QMargins> ReadFrameExtents(xcb_connection_t* c, xcb_window_t win, xcb_atom_t extents) {
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, win, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    // The property's order differs from the QMargins constructor, which takes left, top, right,
    // bottom: the values 1, 2, 20, 4 become left 1, top 20, right 2, bottom 4.
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// XCB_WINDOW_NONE when the server gives no geometry, for example because the window is gone;
// callers then give up.
xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t win) {
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr));
    return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A created window of ours and the root its window manager listens on;
// nullopt without X11 or when the server does not know the window.
struct ManagedWindow {
    xcb_connection_t* c;
    xcb_window_t win, root;
};
std::optional<ManagedWindow> ManagedWindowOf(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(c, win);
    if (root == XCB_WINDOW_NONE) return std::nullopt;
    return ManagedWindow{c, win, root};
}

// An EWMH request about `win` to the window manager, which listens on the root.
void SendToWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t win, xcb_atom_t type,
                         std::initializer_list<uint32_t> data) {
    // Zeroed, so data words the caller leaves out are sent as 0. The message holds five words, so
    // data must not have more.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = win;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // With this event mask the message reaches clients that selected these events on the root, as
    // a window manager does.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// _NET_WM_MOVERESIZE's actions and its other values.
constexpr uint32_t kMoveResizeMove = 8, kMoveResizeCancel = 11, kLeftButton = 1, kSourceApplication = 1;
// _NET_WM_DESKTOP of a window on every workspace, as a clock on the desktop is.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

bool RootSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    const XcbReply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, InternAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!supported || supported->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// EWMH _NET_WM_STATE requests for a mapped window: add or remove up to two states.
void RequestNetWmState(xcb_connection_t* c, xcb_window_t root, xcb_window_t win, bool add, xcb_atom_t first,
                       xcb_atom_t second = XCB_ATOM_NONE) {
    constexpr uint32_t kRemove = 0, kAdd = 1;
    SendToWindowManager(c, root, win, InternAtom(c, "_NET_WM_STATE"),
                        {add ? kAdd : kRemove, first, second, kSourceApplication});
}

}  // namespace

void SetDesktopClockHints(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
    // KWin lists a window in its task switcher (Alt+Tab) unless it also has
    // KDE's own state; other window managers ignore an atom they do not know.
    const xcb_atom_t atoms[] = {InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), InternAtom(c, "_NET_WM_STATE_SKIP_PAGER"),
                                InternAtom(c, "_NET_WM_STATE_STICKY"),
                                InternAtom(c, "_KDE_NET_WM_STATE_SKIP_SWITCHER")};
    // Before the first map the window manager reads the property as it stands;
    // Qt keeps atoms it does not manage when it adds its own.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, state, XCB_ATOM_ATOM, 32, std::size(atoms), atoms);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, InternAtom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    xcb_flush(c);
}

QPoint ScreenPosition(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    // Each failure on the way falls back to Qt's own position, and a widget without a native
    // window is not given one just for the question.
    if (!c || !window->testAttribute(Qt::WA_WState_Created)) return window->pos();
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr));
    if (!geometry) return window->pos();
    // Translates the window's own corner to the root. The x and y in the geometry reply would not
    // do: they are relative to the parent, which is the frame once the window is reparented.
    const XcbReply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, geometry->root, 0, 0), nullptr));
    return at ? LogicalFromNative(*window, QPoint(at->dst_x, at->dst_y)) : window->pos();
}

SystemMove StartSystemMove(QWidget* window, QPoint globalPos) {
    xcb_connection_t* c = X11Connection();
    if (!c) {
        QWindow* handle = window->windowHandle();
        return handle && handle->startSystemMove() ? SystemMove::Started : SystemMove::Unsupported;
    }
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(c, win);
    if (root == XCB_WINDOW_NONE) return SystemMove::Unsupported;

    const xcb_atom_t moveResize = InternAtom(c, "_NET_WM_MOVERESIZE");
    if (!RootSupports(c, root, moveResize)) return SystemMove::Unsupported;
    // i3 takes no _NET_WM_MOVERESIZE_CANCEL: a release that comes before
    // its grab would leave the window on the pointer until the next click.
    // It moves a floating window where the program asks, so the program
    // follows the pointer itself.
    if (WindowManagerName() == "i3") return SystemMove::Unsupported;

    // The press Qt delivers may be long past: the server knows whether the
    // button is still down.
    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (pointer && !(pointer->mask & XCB_BUTTON_MASK_1)) return SystemMove::ButtonAlreadyUp;

    // The window manager takes the pointer over from here (EWMH _NET_WM_MOVERESIZE).
    const QPoint at = NativeFromLogical(*window, globalPos);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    SendToWindowManager(c, root, win, moveResize,
                        {static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()), kMoveResizeMove,
                         kLeftButton, kSourceApplication});
    xcb_flush(c);
    return SystemMove::Started;
}

void CancelSystemMove(QWidget* window) {
    const std::optional<ManagedWindow> managed = ManagedWindowOf(window);
    if (!managed) return;
    const auto [c, win, root] = *managed;
    // Sent after the request that began the move, so carried out after it
    // however late the window manager reads either.
    SendToWindowManager(c, root, win, InternAtom(c, "_NET_WM_MOVERESIZE"),
                        {0, 0, kMoveResizeCancel, kLeftButton, kSourceApplication});
    xcb_flush(c);
}

// Blocks the calling thread, for about `wait` at most plus the time of the server's replies. The
// margins come back in logical pixels.
std::optional<QMargins> AnnouncedFrameExtents(QWidget* window, std::chrono::milliseconds wait) {
    xcb_connection_t* c = X11Connection();
    if (!c) return std::nullopt;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t extents = InternAtom(c, "_NET_FRAME_EXTENTS");
    auto read = [&]() -> std::optional<QMargins> {
        if (auto margins = ReadFrameExtents(c, win, extents)) return LogicalFromNative(*window, *margins);
        return std::nullopt;
    };
    // A window that already has the property is answered without a request or a wait.
    if (auto known = read()) return known;

    const xcb_window_t root = RootOf(c, win);
    if (root == XCB_WINDOW_NONE) return std::nullopt;
    SendToWindowManager(c, root, win, InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS"), {});
    xcb_flush(c);

    // The answer is a property change that Qt's event reader consumes; asking
    // for the property again is the one way to see it from here.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Read before the deadline is tested, so even a wait of zero reads once after the request.
        // With 20 ms and sleeps of at least 2 ms, the loop reads at most eleven times.
        if (auto margins = read()) return margins;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SetStackingState(QWidget* window, bool above, bool below) {
    const std::optional<ManagedWindow> managed = ManagedWindowOf(window);
    if (!managed) return;
    const auto [c, win, root] = *managed;

    const xcb_atom_t aboveAtom = InternAtom(c, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t belowAtom = InternAtom(c, "_NET_WM_STATE_BELOW");
    if (!above) RequestNetWmState(c, root, win, false, aboveAtom);
    if (!below) RequestNetWmState(c, root, win, false, belowAtom);
    if (above) RequestNetWmState(c, root, win, true, aboveAtom);
    if (below) RequestNetWmState(c, root, win, true, belowAtom);
    xcb_flush(c);
}

void KeepOffTheTaskbar(QWidget* window) {
    const std::optional<ManagedWindow> managed = ManagedWindowOf(window);
    if (!managed) return;
    const auto [c, win, root] = *managed;
    RequestNetWmState(c, root, win, true, InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                      InternAtom(c, "_NET_WM_STATE_SKIP_PAGER"));
    xcb_flush(c);
}

void KeepOnEveryWorkspace(QWidget* window) {
    const std::optional<ManagedWindow> managed = ManagedWindowOf(window);
    if (!managed) return;
    const auto [c, win, root] = *managed;
    // Some window managers take the one, some the other.
    RequestNetWmState(c, root, win, true, InternAtom(c, "_NET_WM_STATE_STICKY"));
    SendToWindowManager(c, root, win, InternAtom(c, "_NET_WM_DESKTOP"), {kAllDesktops, kSourceApplication});
    xcb_flush(c);
}

bool ServerIsXWayland() {
    xcb_connection_t* c = X11Connection();
    if (!c) return false;
    // XWayland names its outputs XWAYLAND0, XWAYLAND1...; its own extension
    // came only in later versions.
    static const bool xwayland = [c] {
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        if (!randr || !randr->present) return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(
            xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root),
                                                         nullptr));
        if (!resources) return false;
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        constexpr std::string_view kPrefix = "XWAYLAND";
        for (int i = 0; i < count; ++i) {
            const XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
                c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
            if (!info) continue;
            const std::string_view name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                        static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
            if (name.substr(0, kPrefix.size()) == kPrefix) return true;
        }
        return false;
    }();
    return xwayland;
}

std::string WindowManagerName() {
    xcb_connection_t* c = X11Connection();
    if (!c) return {};
    // EWMH: the window manager names itself on the window the root's
    // _NET_SUPPORTING_WM_CHECK points to.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const XcbReply<xcb_get_property_reply_t> check(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, InternAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) != 4) return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    constexpr std::uint32_t kMostWords = 16;  // names are short; a longer one is not one we look for
    const XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        c, xcb_get_property(c, 0, wm, InternAtom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, kMostWords),
        nullptr));
    if (!name || name->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(name.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(name.get()))};
}

bool WindowManagerIsWlroots() { return WindowManagerName() == "wlroots wm"; }

void MapAgain(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    xcb_unmap_window(c, win);
    xcb_map_window(c, win);
    xcb_flush(c);
}

void AskToStandAt(QWidget* window, QPoint at) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created)) {
        window->move(at);
        return;
    }
    const QPoint native = NativeFromLogical(*window, at);
    const uint32_t values[] = {static_cast<uint32_t>(native.x()), static_cast<uint32_t>(native.y())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    xcb_flush(c);
}

void BringForward(QWidget* window) {
    window->raise();  // all there is without a window manager
    const std::optional<ManagedWindow> managed = ManagedWindowOf(window);
    if (!managed) return;
    const auto [c, win, root] = *managed;
    constexpr uint32_t kSourcePager = 2;
    SendToWindowManager(c, root, win, InternAtom(c, "_NET_ACTIVE_WINDOW"),
                        {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
    xcb_flush(c);
}

void SetWindowOpacityPercent(QWidget* window, int percent) {
    const qreal level = percent / 100.0;
    // Goes before the call on the native window, so that the exact value is the one that stands:
    // 85 per cent is 216.75 of 255, which 8 bits cannot hold.
    window->setWindowOpacity(level);
    // The widget keeps only 8 bits of it and passes those on when it makes
    // its native window; the window itself takes the whole value.
    if (QWindow* handle = window->windowHandle()) handle->setOpacity(level);
    // Qt sets the property on a native window even for full opacity.
    xcb_connection_t* c = X11Connection();
    // Below 100 the property has to stay. The removal comes after both opacity calls, since they
    // would set it again.
    if (percent < 100 || !c || !window->testAttribute(Qt::WA_WState_Created)) return;
    xcb_delete_property(c, static_cast<xcb_window_t>(window->winId()), InternAtom(c, "_NET_WM_WINDOW_OPACITY"));
    xcb_flush(c);
}

bool MapAgainIfLost(QWidget* window) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) return false;
    const xcb_window_t win = static_cast<xcb_window_t>(window->winId());
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, win), nullptr));
    // Only a wholly unmapped window counts; one that is mapped but has an unmapped ancestor is
    // reported as unviewable and left alone.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED) return false;
    // A window the window manager manages carries WM_STATE: unmapped then, it
    // is minimised or hidden while the desktop shows, and stays so.
    const xcb_atom_t wmState = InternAtom(c, "WM_STATE");
    const XcbReply<xcb_get_property_reply_t> managed(
        xcb_get_property_reply(c, xcb_get_property(c, 0, win, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr));
    // A property that does not exist comes back with type None, which is how an unmanaged window
    // shows.
    if (managed && managed->type != XCB_ATOM_NONE) return false;
    // The size and place went the same way as the map: give them again.
    const QPoint at = NativeFromLogical(*window, window->pos());
    const QSize size = DeviceSize(*window);
    // The server takes the values in the order of the mask's bits: x, y, width, height. A negative
    // position keeps its bits through the cast and is read as signed again: -10 travels as
    // 0xFFFFFFF6.
    const uint32_t values[] = {static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()),
                               static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())};
    xcb_configure_window(c, win,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Mapped after the configure request, so that the window does not first appear with the wrong
    // size or place.
    xcb_map_window(c, win);
    xcb_flush(c);
    return true;
}
