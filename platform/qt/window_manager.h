// What the clock asks of the window manager, through EWMH hints and
// requests on X11: its place on the screen, the taskbar and the system move.
#pragma once

#include <QMargins>
#include <QPoint>

#include <chrono>
#include <optional>
#include <string>

class QWidget;

// Where the window's top-left stands on the screen, asked of the X server:
// Qt's own idea of it can stay at the frame's origin after the window
// manager has reparented the window. In Qt's logical pixels, as are all
// positions and margins here; what goes to the X server is converted.
QPoint ScreenPosition(QWidget* window);

// Hands the window to the window manager's own move, the left button having
// been pressed at `globalPos` (screen coordinates). Qt's startSystemMove()
// starts from its own, possibly stale, idea of the window's position, and
// the window jumps.
enum class SystemMove {
    Started,
    // No window manager can: the program follows the pointer itself.
    Unsupported,
    // The button is up again (a click with no time between press and
    // release): a move begun now would wait for a release that has already
    // happened, and the window would follow the pointer until the next click.
    ButtonAlreadyUp,
};
SystemMove StartSystemMove(QWidget* window, QPoint globalPos);
// Ends a move begun by StartSystemMove whose release reached the program
// instead of the window manager (it came before the window manager took the
// pointer): the window manager would wait for it for good.
void CancelSystemMove(QWidget* window);

// Tells the window manager the stacking state of a mapped window, as EWMH
// _NET_WM_STATE requests: first the state it leaves, then the one it enters.
// Qt sends its own requests the other way round, and xfwm4 does not put a
// window above while it is still below: it stayed at the bottom.
void SetStackingState(QWidget* window, bool above, bool below);

// The X server is XWayland: a Wayland compositor manages the windows, and
// does with X11's hints only what it chooses to.
bool ServerIsXWayland();

// The name the window manager gives itself (EWMH), empty without one.
std::string WindowManagerName();
// The window manager is wlroots' (sway and the other wlroots compositors,
// through XWayland): it stacks an X11 window on top only as the window maps
// or as the compositor focuses it, and takes _NET_ACTIVE_WINDOW and a raise
// from the program for no more than an urgency hint (sway's default).
bool WindowManagerIsWlroots();
// Unmaps a mapped window and maps it again: where the window manager stacks
// windows only as they map, the one way of the program's own to bring one on
// top. Qt's idea of the window (shown, its place) does not change.
void MapAgain(QWidget* window);

// Asks the window manager to put a mapped window's top-left at `at`, even
// where Qt believes it stands there already.
void AskToStandAt(QWidget* window, QPoint at);

// Brings a mapped window to the front on the user's behalf (a later start of
// the program, as a pager or taskbar asks): EWMH _NET_ACTIVE_WINDOW, which
// every window manager carries out for such a source, where a plain raise
// from an unfocused program may be refused as focus stealing.
void BringForward(QWidget* window);

// Asks again for a window that Qt shows but the X server has not mapped and
// no window manager manages (no WM_STATE): a window manager that was starting
// when the map request came took the request and never carried it out. True
// when it asked.
bool MapAgainIfLost(QWidget* window);

// Keeps the window off the taskbar and the pager, and on every workspace,
// before it is first mapped.
void SetDesktopClockHints(QWidget* window);
// The same request for a window the window manager already manages: xfwm4
// now and then manages the clock without the states it was mapped with.
void KeepOffTheTaskbar(QWidget* window);
// On every workspace, asked of the window manager for a window it manages.
void KeepOnEveryWorkspace(QWidget* window);

// The whole window's opacity in per cent, for the compositor that shows it
// (_NET_WM_WINDOW_OPACITY). At 100 the property is taken off: the window is
// as one that never had it.
void SetWindowOpacityPercent(QWidget* window, int percent);

// The frame the window manager will put around a window that is not mapped
// yet (EWMH _NET_REQUEST_FRAME_EXTENTS), so that it can be placed by its outer
// size before it shows. Nullopt when no answer comes within `wait`: Qt learns
// the frame only once the window is mapped.
std::optional<QMargins> AnnouncedFrameExtents(QWidget* window, std::chrono::milliseconds wait);
