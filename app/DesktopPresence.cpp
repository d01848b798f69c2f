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

}  // namespace

DesktopPresence::DesktopPresence(QWidget* window, std::function<void()> savePosition)
    : QObject(window), window_(window), savePosition_(std::move(savePosition)) {
    positionSave_ = new QTimer(this);
    positionSave_->setSingleShot(true);
    positionSave_->setInterval(kPositionSaveDelayMsec);
    connect(positionSave_, &QTimer::timeout, this, [this] { savePosition_(); });
    window_->installEventFilter(this);
}

// ---- Where it stands -------------------------------------------------------

void DesktopPresence::NoteWhereItStands() {
    if (window_->isVisible() && window_->testAttribute(Qt::WA_Mapped)) lastOnScreen_ = ScreenPosition(window_);
}

QPoint DesktopPresence::PositionToSave() const { return lastOnScreen_.value_or(window_->pos()); }

bool DesktopPresence::SavePending() const { return positionSave_->isActive(); }

void DesktopPresence::CancelPendingSave() { positionSave_->stop(); }

bool DesktopPresence::eventFilter(QObject* watched, QEvent* event) {
    // Exposed once the window manager has mapped the window: it manages it now.
    if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !toldWhileManaged_ &&
        window_->windowHandle()->isExposed()) {
        toldWhileManaged_ = true;
        KeepOffTheTaskbar(window_);
        // Nothing more to see there: the window's every repaint passes this filter.
        window_->windowHandle()->removeEventFilter(this);
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
            NoteWhereItStands();
            if (saving_ && lastOnScreen_ && *lastOnScreen_ != savedPosition_) positionSave_->start();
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
    window_->resize(size);
}

void DesktopPresence::Arrive() {
    window_->windowHandle()->installEventFilter(this);
    WatchTheFirstMap();
    KeepOnAMonitor();
    WatchMonitors();
}

void DesktopPresence::KeepOnAMonitor() {
    std::vector<ScreenArea> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        monitors.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const QPoint at = PositionToSave();
    if (const auto placed = PlaceOnAMonitor({at.x(), at.y(), window_->width(), window_->height()}, monitors))
        window_->move(placed->left, placed->top);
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
