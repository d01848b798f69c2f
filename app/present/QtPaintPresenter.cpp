#include "QtPaintPresenter.h"

#include "FaceFrame.h"
#include "device_pixels.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

QtPaintPresenter::QtPaintPresenter(QWidget& window, FaceFrame& face, std::function<void()> composeNow)
    : window_(window), showing_(face, window), composeNow_(std::move(composeNow)) {
    // For its native window, which comes with the show and may be replaced.
    window_.installEventFilter(this);
    ListenForExposes();
}

void QtPaintPresenter::Show() {
    if (const std::optional<QRect> changed = showing_.ToSend()) Repaint(*changed);
}

void QtPaintPresenter::Repaint(const QRect& changed) {
    const long paintsBefore = showing_.Paints();
    {
        const QScopedValueRollback presenting(presenting_, true);
        window_.repaint(LogicalCover(changed, showing_.Face().Image().devicePixelRatio(), window_.rect()));
    }
    showing_.Repainted(paintsBefore);
}

void QtPaintPresenter::ShowWhole() {
    const QScopedValueRollback presenting(presenting_, true);
    window_.repaint();
}

void QtPaintPresenter::Paint() {
    if (!presenting_) composeNow_();
    const QImage& frame = showing_.Face().Image();
    QPainter painter(&window_);
    // A translucent frame replaces what the window held, alpha and all.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The frame has the window's device pixels: drawn whole, the paint's clip
    // takes what this paint covers, pixel for pixel at any scale.
    painter.drawImage(QPointF(0, 0), frame);
    // Which device pixels that is, as the paint engine has them; no clip at
    // all lets the whole frame through.
    const QRegion clip = painter.paintEngine()->systemClip();
    const QRegion painted = clip.isEmpty() ? QRegion(frame.rect()) : clip;
    showing_.Painted(painted);
    if (!staleInBackingStore_.isEmpty() && (QRegion(staleInBackingStore_) - painted).isEmpty())
        staleInBackingStore_ = QRect();
}

void QtPaintPresenter::ShowAnew() {
    if (!window_.isVisible()) return;
    showing_.ScreenUnknown();
    window_.update();
}

void QtPaintPresenter::SentPast(const QRect& device) { staleInBackingStore_ |= device; }

void QtPaintPresenter::ListenForExposes() {
    if (QWindow* native = window_.windowHandle()) native->installEventFilter(this);
}

bool QtPaintPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) ListenForExposes();
    } else if (event->type() == QEvent::Expose && watched == window_.windowHandle() &&
               !staleInBackingStore_.isEmpty()) {
        // What the ticks sent since Qt last painted must be painted into its
        // backing store before the expose shows it.
        window_.update(LogicalCover(staleInBackingStore_, showing_.Face().Image().devicePixelRatio(), window_.rect()));
        staleInBackingStore_ = QRect();
    }
    return QObject::eventFilter(watched, event);
}
