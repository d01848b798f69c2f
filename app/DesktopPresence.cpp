#include "DesktopPresence.h"

#include "ClockSettings.h"
#include "ScreenPlacement.h"
#include "device_pixels.h"
#include "window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

// A drag sends a move for every step of the pointer: one save at its end.
constexpr int kPositionSaveDelayMsec = 200;
// How long a window manager that put the clock elsewhere at its map has to
// answer the request for the clock's own place; without an answer it has
// refused, and the clock stays where it was put.
constexpr int kRestAfterMapMsec = 1000;

}  // namespace

DesktopPresence::DesktopPresence(QWidget* window, std::function<void()> savePosition)
    : QObject(window), window_(window), savePosition_(std::move(savePosition)) {
    positionSave_ = new QTimer(this);
    positionSave_->setSingleShot(true);
    positionSave_->setInterval(kPositionSaveDelayMsec);
    connect(positionSave_, &QTimer::timeout, this, [this] { savePosition_(); });
    rest_ = new QTimer(this);
    rest_->setSingleShot(true);
    rest_->setInterval(kRestAfterMapMsec);
    connect(rest_, &QTimer::timeout, this, &DesktopPresence::Settled);
    window_->installEventFilter(this);
}

// ---- Where it stands -------------------------------------------------------

void DesktopPresence::NoteWhereItStands() {
    if (window_->isVisible() && window_->testAttribute(Qt::WA_Mapped)) lastOnScreen_ = ScreenPosition(window_);
}

QPoint DesktopPresence::PositionToSave() const {
    if (chosen_) return *chosen_;
    return lastOnScreen_.value_or(window_->pos());
}

void DesktopPresence::Mapped() {
    // XWayland maps the window at once; the compositor places it later.
    placedAfterMap_ = ServerIsXWayland();
    const bool asked = chosen_ && ScreenPosition(window_) == *chosen_;
    if (!placedAfterMap_ && (!chosen_ || asked)) {
        Settled();
        return;
    }
    // The window manager's answer is the next move, or none at all.
    if (chosen_ && !asked) AskToStandAt(window_, *chosen_);
    rest_->start();
}

void DesktopPresence::Settled() {
    settling_ = false;
    NoteWhereItStands();
}

bool DesktopPresence::SavePending() const { return positionSave_->isActive(); }

void DesktopPresence::CancelPendingSave() { positionSave_->stop(); }

bool DesktopPresence::eventFilter(QObject* watched, QEvent* event) {
    // Exposed once the window manager has mapped the window: it manages it now.
    if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !toldWhileManaged_ &&
        window_->windowHandle()->isExposed()) {
        toldWhileManaged_ = true;
        KeepOffTheTaskbar(window_);
        Mapped();
        // Nothing more to see there: the window's every repaint passes this filter.
        window_->windowHandle()->removeEventFilter(this);
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move: {
            NoteWhereItStands();
            // The window system's moves are the window manager's; the others
            // are the program's own (a zoom, a drag it follows itself).
            const bool windowManagers = event->spontaneous();
            if (windowManagers && settling_) {
                // Before the map, the window manager placing it; after it,
                // its answer to the request for the window's own place, or
                // under XWayland whatever the compositor does until it rests.
                if (rest_->isActive() && placedAfterMap_) {
                    rest_->start();
                } else if (rest_->isActive()) {
                    rest_->stop();
                    Settled();
                }
                break;
            }
            // A hidden window's place is no longer the server's (see NoteWhereItStands).
            if (!windowManagers && (window_->isVisible() || !lastOnScreen_)) chosen_ = window_->pos();
            else if (windowManagers && lastOnScreen_) chosen_ = lastOnScreen_;
            if (saving_ && lastOnScreen_ && *lastOnScreen_ != savedPosition_) positionSave_->start();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // The user is at the window (a drag, a zoom): what follows is theirs.
            if (settling_ && rest_->isActive()) {
                rest_->stop();
                Settled();
            }
            break;
        case QEvent::Close:
            NoteWhereItStands();  // still mapped: the window hides after this
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Size and monitors -------------------------------------------------------

void DesktopPresence::SetFaceSize(QSize size) {
    faceSize_ = size;
    // The window manager keeps a window to the resize steps of its size
    // hints, which Qt makes two device pixels at a scale of 1.5.
    const QSize base = BaseSizeKeeping(size, window_->devicePixelRatioF());
    window_->setBaseSize(base);
    // QWidget does not pass a base size set before its native window was
    // made on to that window, nor the same value set again.
    if (QWindow* handle = window_->windowHandle()) handle->setBaseSize(base);
    // A fixed size (the same least and greatest size in the hints) is what
    // sway floats an X11 window for without a rule of the user's. Not on X11
    // servers of their own: there Qt's size, clamped to it, would no longer
    // follow a monitor of another scale (and i3 floats the clock without it).
    if (ServerIsXWayland()) window_->setFixedSize(size);
    else window_->resize(size);
}

void DesktopPresence::Arrive() {
    window_->windowHandle()->installEventFilter(this);
    WatchTheFirstMap();
    KeepOnAMonitor();
    chosen_ = window_->pos();
    settling_ = true;
    WatchMonitors();
}

void DesktopPresence::KeepOnAMonitor() {
    std::vector<ScreenArea> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        monitors.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const QPoint at = PositionToSave();
    if (const auto placed = PlaceOnAMonitor({at.x(), at.y(), window_->width(), window_->height()}, monitors)) {
        window_->move(placed->left, placed->top);
        if (chosen_) chosen_ = QPoint(placed->left, placed->top);
    }
}

void DesktopPresence::WatchMonitors() {
    // Queued: Qt's list of screens settles after the signal.
    auto recheck = [this] { QTimer::singleShot(0, this, [this] { KeepOnAMonitor(); }); };
    auto watch = [this, recheck](QScreen* screen) { connect(screen, &QScreen::geometryChanged, this, recheck); };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // Moved to a monitor of another scale, Qt keeps the window's size in
    // device pixels and shrinks or grows it in logical ones; the face keeps
    // its size instead, and so follows the new scale.
    connect(window_->windowHandle(), &QWindow::screenChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            SetFaceSize(faceSize_);  // with the base size for the new scale
        });
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, recheck](QScreen* screen) {
        watch(screen);
        recheck();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, recheck);
}

void DesktopPresence::WatchTheFirstMap() {
    // Started with the session, the clock can send its first map while the
    // window manager is still starting; once in about forty such starts
    // openbox took the request and dropped it, and the clock stayed unmapped
    // for good. Looked at again a few times, then left alone.
    for (const int msec : {1000, 3000, 7000})
        QTimer::singleShot(msec, this, [this] { MapAgainIfLost(window_); });
}

// ---- Stacking ------------------------------------------------------------------

void DesktopPresence::SetPlace(int place) {
    const Qt::WindowFlags now = window_->windowFlags();
    Qt::WindowFlags flags = now & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
    if (place == kPlaceTop) flags |= Qt::WindowStaysOnTopHint;
    else if (place == kPlaceBottom) flags |= Qt::WindowStaysOnBottomHint;
    if (flags == now) return;
    // Told to the live window directly: QWidget::setWindowFlags would hide and
    // re-create it, and the window would flash.
    window_->overrideWindowFlags(flags);
    if (QWindow* handle = window_->windowHandle()) handle->setFlags(flags);
    if (window_->isVisible()) SetStackingState(window_, place == kPlaceTop, place == kPlaceBottom);
}

void DesktopPresence::AskStatesAgainAfterALateShow() {
    // Qt's show comes after the question, on a window mapped already: Qt
    // then writes the stacking state as a property, which a window manager
    // reads only at the map, and metacity and mutter drop the sticky state
    // while the question's boxes come and go. The clock stayed among the
    // other windows and on one workspace.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!window_->isVisible() || !window_->testAttribute(Qt::WA_Mapped)) return;
            const Qt::WindowFlags flags = window_->windowFlags();
            KeepOffTheTaskbar(window_);
            KeepOnEveryWorkspace(window_);
            SetStackingState(window_, flags.testFlag(Qt::WindowStaysOnTopHint),
                             flags.testFlag(Qt::WindowStaysOnBottomHint));
        },
        Qt::QueuedConnection);
}
