/*
 * Reads and drives an X desktop over two XCB connections: c_ carries the queries, the window
 * requests and the events of watched windows, while roundTrips_ carries the questions put to other
 * clients and their answers. A query blocks for its reply, and a missing reply becomes a fallback
 * such as an empty list or false, except in the screen grab, which throws. Watching works in two
 * steps: a Watch call selects events, drains the queue and clears the old record, and a later
 * reading call drains the queue again and looks at what was recorded. A Watch call must therefore
 * come before the action it is to observe.
 */
#include "xprobe.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// XCB hands out replies and events as malloc memory that the caller owns, so they must go back
// through free, not delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
// Null when the request failed or the connection broke, so test it before each use.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Marks the test's own pings among the window manager's.
constexpr std::uint32_t kPingMark = 0x56454C4D;

// ICCCM WM_SIZE_HINTS: flags, then x, y, width, height and the rest unused here.
constexpr std::uint32_t kUSPosition = 1, kUSSize = 2;
// Counted in 32-bit items, the unit xcb_change_property expects at format 32, not in bytes.
constexpr int kSizeHintsLength = 18;

}  // namespace

// {10, 20, 300, 200} becomes "300x200 at (10, 20)". PrintTo passes this text to googletest for its
// failure messages.
std::string ToString(const ScreenRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.x) + ", " +
           std::to_string(r.y) + ")";
}

XProbe::XProbe() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect gives back an object even when it fails, so the error has to be asked for, and
    // the failed object still has to be disconnected.
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw std::runtime_error("cannot connect to the X server at DISPLAY");
    }
    // DISPLAY may name a screen: ":0.1" sets screen to 1, and the loop steps once to reach that
    // screen's root.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    rootDepth_ = it.data->root_depth;
    rootVisual_ = it.data->root_visual;

    roundTrips_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(roundTrips_)) {
        // The destructor does not run when a constructor throws, so both connections are closed
        // here by hand.
        xcb_disconnect(roundTrips_);
        xcb_disconnect(c_);
        throw std::runtime_error("cannot connect to the X server at DISPLAY");
    }
    // Qt sends ping answers to the root for StructureNotify (a window
    // manager's redirect takes them too); the window manager answers on the window.
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(roundTrips_, root_, XCB_CW_EVENT_MASK, &rootMask);
    // Window ids belong to the connection that generated them, so this one must come from
    // roundTrips_, which also creates the window.
    extentsAsker_ = xcb_generate_id(roundTrips_);
    const std::uint32_t askerMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only window must have depth 0 and no border, or the server refuses it;
    // XCB_COPY_FROM_PARENT is 0 here. The property mask brings the window manager's answer back as
    // a PropertyNotify.
    xcb_create_window(roundTrips_, XCB_COPY_FROM_PARENT, extentsAsker_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &askerMask);
    xcb_flush(roundTrips_);
}

// The server destroys a client's windows when its connection closes, so those from
// CreateOrdinaryWindow do not outlive the probe.
XProbe::~XProbe() {
    xcb_disconnect(roundTrips_);
    xcb_disconnect(c_);
}

// Reads events until one matches, and drops the others. `matches` is a plain function pointer, so
// its lambdas cannot capture; what they compare with travels in `token`.
bool XProbe::AwaitOnRoundTrips(bool (*matches)(const xcb_generic_event_t&, std::uint32_t), std::uint32_t token,
                               std::chrono::milliseconds limit) {
    xcb_flush(roundTrips_);
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The queue is emptied before sleeping because XCB may already have read an event off the
        // socket, and poll would not wake for that one. It also means that a zero limit still
        // looks at waiting events once.
        while (Reply<xcb_generic_event_t> e{xcb_poll_for_event(roundTrips_)})
            if (matches(*e, token)) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so 0.4 ms counts as none and ends the wait.
        if (left.count() <= 0 || xcb_connection_has_error(roundTrips_)) return false;
        pollfd fd{xcb_get_file_descriptor(roundTrips_), POLLIN, 0};
        // May return early, for an event that does not match or on a signal; the loop then works
        // out the remaining time anew.
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// Atom() is a round trip on c_, so the server has processed everything sent earlier on c_ before
// this question leaves on roundTrips_. Keeping the atoms in a cache would lose that order between
// the two connections.
bool XProbe::WindowManagerCaughtUp(std::chrono::milliseconds limit) {
    // EWMH _NET_REQUEST_FRAME_EXTENTS: the window manager answers by setting
    // _NET_FRAME_EXTENTS on the window, each time it is asked.
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(roundTrips_, extentsAsker_, extents);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = extentsAsker_;
    message.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    // The masks address the message to clients that selected them on the root; the window manager
    // is the one holding SubstructureRedirect.
    xcb_send_event(roundTrips_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    return AwaitOnRoundTrips(
        [](const xcb_generic_event_t& e, std::uint32_t atom) {
            // The cast is harmless for other event types, as the fields are read only after the
            // type has matched. Deleting the property above also sends a PropertyNotify, with
            // state Deleted, and the test for a new value keeps that from passing as the answer.
            const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && p.atom == atom &&
                   p.state == XCB_PROPERTY_NEW_VALUE;
        },
        extents, limit);
}

// Works only for a client that takes part in _NET_WM_PING; for others it waits out the limit and
// gives false. As above, the Atom() calls first bring the server up to date with c_.
bool XProbe::ClientCaughtUp(xcb_window_t window, std::chrono::milliseconds limit) {
    // EWMH _NET_WM_PING: the client sends the message back to the root as it is.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("_NET_WM_PING");
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = window;
    message.data.data32[3] = kPingMark;
    // A fresh number for each call, so a late answer to a ping that timed out carries a lower
    // number and is not taken for this one.
    message.data.data32[4] = ++pings_;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // that client selected.
    xcb_send_event(roundTrips_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return AwaitOnRoundTrips(
        [](const xcb_generic_event_t& e, std::uint32_t ping) {
            const auto& m = reinterpret_cast<const xcb_client_message_event_t&>(e);
            // Events passed on with SendEvent have the top bit set: the answer arrives as type
            // 161, and the mask brings it back to 33, XCB_CLIENT_MESSAGE.
            return (e.response_type & 0x7F) == XCB_CLIENT_MESSAGE && m.data.data32[3] == kPingMark &&
                   m.data.data32[4] == ping;
        },
        pings_, limit);
}

// The 0 asks the server to create the atom if the name is new, so an unknown property name gives a
// valid atom that simply finds no property. Atoms are shared by the whole server, so the result
// serves both connections.
xcb_atom_t XProbe::Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XProbe::AtomName(xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr));
    if (!r) return {};
    // The name in the reply has no terminating zero, so its length must be passed.
    return std::string(xcb_get_atom_name_name(r.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

// Accepts a property of any type as long as its items are 32 bits wide, so it reads window and
// atom lists as well as numbers. The limit of 4096 is in 32-bit units; a longer list is cut off
// there.
std::vector<std::uint32_t> XProbe::Cardinals(xcb_window_t window, const char* property) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    // A property that is not set comes back with format 0 and so also gives an empty list.
    if (!r || r->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 12 bytes are 3 values.
    return {values, values + xcb_get_property_value_length(r.get()) / 4};
}

std::vector<std::uint32_t> XProbe::WindowList(const char* property) { return Cardinals(root_, property); }

std::vector<xcb_window_t> XProbe::ClientList() { return WindowList("_NET_CLIENT_LIST"); }

std::vector<xcb_window_t> XProbe::StackingBottomToTop() { return WindowList("_NET_CLIENT_LIST_STACKING"); }

// Keeps the order of the client list. A window without the property, or one that vanished after
// the list was read, gives no value and is skipped.
std::vector<xcb_window_t> XProbe::ClientsOfPid(pid_t pid) {
    std::vector<xcb_window_t> found;
    for (xcb_window_t w : ClientList()) {
        const auto value = Cardinals(w, "_NET_WM_PID");
        if (!value.empty() && static_cast<pid_t>(value[0]) == pid) found.push_back(w);
    }
    return found;
}

// The server answers a request about an unknown window with an error, which shows up here as a
// null reply.
bool XProbe::Exists(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return r != nullptr;
}

// Viewable means that the window and all its ancestors are mapped, so a mapped client inside an
// unmapped frame gives false.
bool XProbe::IsViewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XProbe::IsOverrideRedirect(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return r && r->override_redirect;
}

// The position in the geometry reply is relative to the parent, which may be a frame, so the
// window's own origin is translated to the root instead. A borderless client at (4, 24) in a frame
// whose inside starts at (100, 50) gives (104, 74). These are two requests, and a window moving
// between them gives its later position.
std::optional<ScreenRect> XProbe::Geometry(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
    if (!g) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
    if (!t) return std::nullopt;
    return ScreenRect{t->dst_x, t->dst_y, g->width, g->height};
}

// Climbs parent by parent until the next one is the root. If a window disappears on the way, the
// last one reached is returned; the root itself has no parent and comes back unchanged.
xcb_window_t XProbe::TopLevelOf(xcb_window_t window) {
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// One round trip for each atom; an atom whose name cannot be read adds an empty string.
std::set<std::string> XProbe::NetWmState(xcb_window_t window) {
    std::set<std::string> names;
    for (std::uint32_t atom : Cardinals(window, "_NET_WM_STATE")) names.insert(AtomName(atom));
    return names;
}

// Reads WM_NAME, not _NET_WM_NAME, and returns its bytes unconverted. The limit of 256 is in
// 32-bit units, so at most 1024 bytes.
std::string XProbe::Name(xcb_window_t window) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

std::vector<xcb_window_t> XProbe::OverrideRedirectWindows() {
    std::vector<xcb_window_t> found;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    if (!tree) return found;
    // Points into the reply, so tree must stay alive through the loop. The server lists children
    // from bottom to top, and the result keeps that order.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr));
        if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) found.push_back(children[i]);
    }
    return found;
}

// XCB keeps this answer with the connection and owns it, so it must not be put into a Reply, which
// would free it.
bool XProbe::ShapeExtensionPresent() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shape_id);
    return ext && ext->present;
}

// Call only when ShapeExtensionPresent() is true: XCB shuts the connection down on a request for
// an extension the server lacks.
std::vector<ScreenRect> XProbe::ShapeRectangles(xcb_window_t window, xcb_shape_kind_t kind) {
    std::vector<ScreenRect> rects;
    Reply<xcb_shape_get_rectangles_reply_t> r(
        xcb_shape_get_rectangles_reply(c_, xcb_shape_get_rectangles(c_, window, kind), nullptr));
    if (!r) return rects;
    const xcb_rectangle_t* list = xcb_shape_get_rectangles_rectangles(r.get());
    const int n = xcb_shape_get_rectangles_rectangles_length(r.get());
    rects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) rects.push_back({list[i].x, list[i].y, list[i].width, list[i].height});
    return rects;
}

// Reads the root window, so whatever covers the area is in the picture. The area must lie wholly
// on the screen; otherwise the server refuses the request and this throws.
ScreenPixels XProbe::Grab(const ScreenRect& area) {
    ScreenPixels out{area, {}};
    Reply<xcb_get_image_reply_t> r(
        xcb_get_image_reply(c_,
                            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(area.x),
                                          static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                                          static_cast<std::uint16_t>(area.height), ~0u),
                            nullptr));
    // An area of 10 by 5 gives 50 pixels, for which exactly 200 bytes must arrive.
    const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
    // The test server runs at depth 24, which X stores as 32-bit little-endian BGRX.
    if (!r || r->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(r.get())) != count * 4)
        throw std::runtime_error("cannot read the screen (expected a 24-bit X server)");
    const std::uint8_t* data = xcb_get_image_data(r.get());
    out.rgb.resize(count);
    // The bytes 30 20 10 00 (hex) become 0x102030. Pixels are stored row by row from the top left,
    // the order that ScreenPixels::At indexes.
    for (std::size_t i = 0; i < count; ++i)
        out.rgb[i] = (std::uint32_t{data[4 * i + 2]} << 16) | (std::uint32_t{data[4 * i + 1]} << 8) | data[4 * i];
    return out;
}

std::pair<int, int> XProbe::Pointer() {
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
    return r ? std::pair<int, int>{r->root_x, r->root_y} : std::pair<int, int>{-1, -1};
}

// The result need not be a real window: X also uses the values None and PointerRoot as focus.
xcb_window_t XProbe::InputFocus() {
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return r ? r->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// The message names `window` but goes to the root, where the window manager listens. Data words
// after the second stay zero. It returns once the request is sent, so wait with
// WindowManagerCaughtUp before checking the effect.
void XProbe::SendToWindowManager(xcb_window_t window, const char* type, std::uint32_t first, std::uint32_t second) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(type);
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c_);
}

void XProbe::RequestClose(xcb_window_t window) {
    constexpr std::uint32_t kFromAPager = 2;
    SendToWindowManager(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, kFromAPager);
}

void XProbe::RequestShowingDesktop(bool show) { SendToWindowManager(root_, "_NET_SHOWING_DESKTOP", show ? 1 : 0, 0); }

xcb_window_t XProbe::CreateOrdinaryWindow(const ScreenRect& area, std::uint32_t rgb, const std::string& title) {
    const xcb_window_t w = xcb_generate_id(c_);
    // At depth 24 with a TrueColor root visual the pixel value is the colour.
    const std::uint32_t values[] = {rgb, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // The values must stand in the order of the mask bits, lowest first: background pixel, then
    // event mask.
    xcb_create_window(c_, rootDepth_, w, root_, static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
                      static_cast<std::uint16_t>(area.width), static_cast<std::uint16_t>(area.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, rootVisual_, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    // Placed where asked, not where the window manager would choose.
    std::uint32_t hints[kSizeHintsLength] = {kUSPosition | kUSSize, static_cast<std::uint32_t>(area.x),
                                             static_cast<std::uint32_t>(area.y), static_cast<std::uint32_t>(area.width),
                                             static_cast<std::uint32_t>(area.height)};
    // The title and hints are set before the map request, since the window manager decides on the
    // placement when it handles that request.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        kSizeHintsLength, hints);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
}

void XProbe::DestroyWindow(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    xcb_flush(c_);
}

// The mask replaces what this connection selected on the window before, so Watch after
// WatchPresses ends the counting of presses.
void XProbe::SelectAndForget(xcb_window_t window, std::uint32_t mask) {
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    TakeEvents();  // after a round trip: nothing before this moment counts
}

void XProbe::Watch(xcb_window_t window) {
    SelectAndForget(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Erased only after the drain, which may just have recorded an older unmap of this window.
    unmapped_.erase(window);
}

void XProbe::WatchPresses(xcb_window_t window) {
    SelectAndForget(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS);
    presses_.erase(window);
}

int XProbe::PressesOn(xcb_window_t window) {
    TakeEvents();
    // A window without presses gets a new entry of 0.
    return presses_[window];
}

bool XProbe::WasUnmapped(xcb_window_t window) {
    TakeEvents();
    return unmapped_.count(window) > 0;
}

// This mask on the root reports its direct children being created, resized, mapped, unmapped and
// destroyed. Only the history is cleared; mapped_ and size_ describe the present state and are
// kept.
void XProbe::WatchTopLevels() {
    SelectAndForget(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    sizesShown_.clear();
}

std::vector<std::pair<int, int>> XProbe::SizesShown(xcb_window_t topLevel) {
    TakeEvents();
    return sizesShown_[topLevel];
}

// The focus reply itself is thrown away. The server sends replies and events in order, so once it
// is here, every event made before the request is in the local queue and the polling below misses
// none of them.
void XProbe::TakeEvents() {
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    // The size is kept even while the window is unmapped, so that a later map can report it. Moves
    // send ConfigureNotify too, so the same size may be listed several times in a row.
    auto resized = [this](xcb_window_t w, int width, int height) {
        size_[w] = {width, height};
        if (mapped_.count(w)) sizesShown_[w].push_back({width, height});
    };
    while (Reply<xcb_generic_event_t> e{xcb_poll_for_event(c_)}) {
        switch (e->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY: {
                const auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e.get());
                size_[ev->window] = {ev->width, ev->height};
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e.get());
                resized(ev->window, ev->width, ev->height);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e.get())->window;
                mapped_.insert(w);
                // Created at 200x100, resized to 300x150 and then mapped, a window lists only
                // 300x150. Without the check, size_[w] would invent a size of 0x0 for a window
                // whose size was never reported.
                if (size_.count(w)) sizesShown_[w].push_back(size_[w]);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const xcb_window_t w = reinterpret_cast<xcb_unmap_notify_event_t*>(e.get())->window;
                mapped_.erase(w);
                unmapped_.insert(w);
                break;
            }
            case XCB_BUTTON_PRESS:
                // `event` is the window on which the press was selected, not the child the pointer
                // may have been in.
                ++presses_[reinterpret_cast<xcb_button_press_event_t*>(e.get())->event];
                break;
            case XCB_DESTROY_NOTIFY:
                // A mapped window is unmapped by the server before it is destroyed, so mapped_
                // needs no change here.
                unmapped_.insert(reinterpret_cast<xcb_destroy_notify_event_t*>(e.get())->window);
                break;
            // Errors of requests that wait for no reply arrive as events of type 0 and are dropped
            // here.
            default:
                break;
        }
    }
}
