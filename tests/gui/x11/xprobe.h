// What a person could see of the desktop, read straight from the X server:
// client windows, their place and size, the window manager's states and
// stacking order, window shapes and the pixels on the screen.
#pragma once

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const ScreenRect&) const = default;
};
std::string ToString(const ScreenRect& r);
inline void PrintTo(const ScreenRect& r, std::ostream* os) { *os << ToString(r); }

// A piece of the screen as 0xRRGGBB values.
struct ScreenPixels {
    ScreenRect area;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const {
        return rgb[static_cast<std::size_t>(y - area.y) * area.width + (x - area.x)];
    }
};

class XProbe {
public:
    XProbe();  // connects to $DISPLAY; throws std::runtime_error when it cannot
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    xcb_window_t Root() const { return root_; }

    // The window manager's list of its clients, and the same bottom to top.
    std::vector<xcb_window_t> ClientList();
    std::vector<xcb_window_t> StackingBottomToTop();
    // The client windows whose _NET_WM_PID is pid.
    std::vector<xcb_window_t> ClientsOfPid(pid_t pid);

    bool Exists(xcb_window_t window);
    bool IsViewable(xcb_window_t window);
    bool IsOverrideRedirect(xcb_window_t window);
    // Place on the screen and size; nullopt once the window is gone.
    std::optional<ScreenRect> Geometry(xcb_window_t window);
    // The child of the root that holds the window: its frame when the window
    // manager reparented it, else the window itself.
    xcb_window_t TopLevelOf(xcb_window_t window);

    std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* property);
    std::set<std::string> NetWmState(xcb_window_t window);
    std::string Name(xcb_window_t window);

    // Viewable override-redirect children of the root (menus, tooltips).
    std::vector<xcb_window_t> OverrideRedirectWindows();

    // The rectangles of a shape, in window coordinates. An unshaped window
    // gives its own rectangle; an empty shape gives none.
    std::vector<ScreenRect> ShapeRectangles(xcb_window_t window, xcb_shape_kind_t kind);
    bool ShapeExtensionPresent();

    ScreenPixels Grab(const ScreenRect& area);
    std::pair<int, int> Pointer();
    // The window that keys typed now go to.
    xcb_window_t InputFocus();

    // An ordinary managed window with a plain background, asking to stand at
    // `area` (the window manager adds its frame around it).
    // Asks the window manager to close the window, as a taskbar, a pager or
    // the session's end does (EWMH _NET_CLOSE_WINDOW).
    void RequestClose(xcb_window_t window);
    // Asks the window manager to show the desktop, or to stop (EWMH
    // _NET_SHOWING_DESKTOP), as a panel's "show desktop" button does.
    void RequestShowingDesktop(bool show);
    xcb_window_t CreateOrdinaryWindow(const ScreenRect& area, std::uint32_t rgb, const std::string& title);
    void DestroyWindow(xcb_window_t window);

    // Notes from now on when the window is unmapped or destroyed: to a
    // person, a flash of the window.
    void Watch(xcb_window_t window);
    bool WasUnmapped(xcb_window_t window);
    // Counts from now on the button presses the window itself is given (one
    // of the test's own: X gives presses to one client of a window only).
    void WatchPresses(xcb_window_t window);
    int PressesOn(xcb_window_t window);
    // Notes from now on the sizes that windows on the root (frames, or
    // clients where there are none) have while they are on the screen.
    void WatchTopLevels();
    std::vector<std::pair<int, int>> SizesShown(xcb_window_t topLevel);

    // Round trips through the other clients of the desktop. Events reach a
    // client in the order the server made them, so once the window manager
    // answers a request sent now, or the client owning `window` answers a
    // ping sent now, it has handled everything that came before: what it
    // would do about it has been asked of the server. False when no answer
    // came within `limit`.
    bool WindowManagerCaughtUp(std::chrono::milliseconds limit);
    bool ClientCaughtUp(xcb_window_t window, std::chrono::milliseconds limit);

    xcb_atom_t Atom(const char* name);
    void SendToWindowManager(xcb_window_t window, const char* type, std::uint32_t first, std::uint32_t second);
    std::string AtomName(xcb_atom_t atom);

private:
    std::vector<std::uint32_t> WindowList(const char* property);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t rootDepth_ = 0;
    xcb_visualid_t rootVisual_ = 0;
    void SelectAndForget(xcb_window_t window, std::uint32_t mask);
    void TakeEvents();
    // Waits on the round-trip connection for an event that `matches`.
    bool AwaitOnRoundTrips(bool (*matches)(const xcb_generic_event_t&, std::uint32_t), std::uint32_t token,
                           std::chrono::milliseconds limit);

    // A connection of its own for the round trips, so that their answers
    // leave the events this one watches alone.
    xcb_connection_t* roundTrips_ = nullptr;
    xcb_window_t extentsAsker_ = 0;  // unmapped: the window manager only answers for it
    std::uint32_t pings_ = 0;

    std::set<xcb_window_t> unmapped_;
    std::map<xcb_window_t, int> presses_;
    std::set<xcb_window_t> mapped_;
    std::map<xcb_window_t, std::pair<int, int>> size_;
    std::map<xcb_window_t, std::vector<std::pair<int, int>>> sizesShown_;
};
