/*
 * Reads once whether the selection has an owner, then follows XFixes owner events to keep running_
 * up to date and queue the callback when it changes. Each early return in the constructor still
 * leaves a usable object: running_ stays false or keeps the owner state read at the start. The
 * event filter is installed last, so selection_ and selectionNotify_ are final before any event is
 * compared with them. watching_ records that installation for the destructor.
 */
#include "compositor_watch.h"

#include "x11.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

CompositorWatch::CompositorWatch(QObject* parent, std::function<void()> changed)
    : QObject(parent), changed_(std::move(changed)) {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // The screen the display name chooses, where Qt shows its windows.
    char* host = nullptr;
    int display = 0, screenNumber = 0;
    // A null name makes xcb read DISPLAY: ":0.1" gives display 0 and screen 1. If it cannot be
    // parsed, screen 0 is taken.
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber)) screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Each step lowers rem, so a number past the last screen ends with a null screen rather than a
    // read beyond the setup data.
    for (int i = 0; i < screenNumber && roots.rem > 0; ++i) xcb_screen_next(&roots);
    const xcb_screen_t* screen = roots.rem > 0 ? roots.data : nullptr;
    if (!screen) return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    selection_ = InternAtom(c, name.c_str());
    if (selection_ == XCB_ATOM_NONE) return;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    running_ = owner && owner->owner != XCB_WINDOW_NONE;
    if (!xfixes || !xfixes->present) return;
    // The extension answers only clients that said which version they speak.
    const XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    if (!version) return;
    // The server assigns extension event codes at run time, so the code to compare with is known
    // only now.
    selectionNotify_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    xcb_xfixes_select_selection_input(c, screen->root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    watching_ = true;
}

CompositorWatch::~CompositorWatch() {
    // The application object may already be gone when this one is destroyed.
    if (watching_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before the
    // comparison.
    if ((event->response_type & 0x7F) != selectionNotify_) return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    // A destroyed owner window or a closed client comes with another subtype and counts as
    // stopped, whatever the owner field holds.
    const bool running = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                         notify->owner != XCB_WINDOW_NONE;
    // A direct handover between two compositors leaves the flag true and calls nothing.
    if (running != running_) {
        running_ = running;
        // Not from within Qt's event dispatch: the window may be made anew.
        QMetaObject::invokeMethod(
            this, [this] { if (changed_) changed_(); }, Qt::QueuedConnection);
    }
    return false;  // Qt watches the same selection for itself
}
