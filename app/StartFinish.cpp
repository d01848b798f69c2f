#include "StartFinish.h"

#include "ConfigExchange.h"
#include "SingleClock.h"
#include "Unit1.h"
#include "Unit3.h"
#include "x11.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A window that is not exposed is never painted: what waits for the first
// frame comes at the latest after this.
constexpr int kFirstFrameWaitMs = 1000;

// Runs `work` once the window's first frame has gone to the screen: what
// the first frame does not need does not hold it back.
void AfterFirstPaint(QWidget& window, std::function<void()> work) {
    class Watch : public QObject {
    public:
        Watch(QWidget& window, std::function<void()> work) : QObject(&window), work_(std::move(work)) {
            window.installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !queued_) {
                queued_ = true;
                watched->removeEventFilter(this);
                // Queued: the paint and its flush finish first.
                QTimer::singleShot(0, this, [this] {
                    // The frame's last requests may still wait in the output buffer.
                    if (xcb_connection_t* c = X11Connection()) xcb_flush(c);
                    work_();
                    deleteLater();
                });
            }
            return false;
        }

    private:
        std::function<void()> work_;
        bool queued_ = false;
    };
    new Watch(window, std::move(work));
}

}  // namespace

void FinishStartAfterFirstFrame(TForm1& clock, UniqueFd listener) {
    // Whichever comes first finishes the start; the others find it done.
    struct Pending {
        UniqueFd listener;
        bool finished = false;
    };
    const auto pending = std::make_shared<Pending>(Pending{std::move(listener)});
    const auto finish = [pending, &clock] {
        if (std::exchange(pending->finished, true)) return;
        QApplication::setWindowIcon(ApplicationIcon());
        AnswerLaterStarts(clock, std::move(pending->listener));
    };
    clock.StartupRecovery = [&clock, finish] {
        finish();
        RecoverFromFailedStart(clock);
    };
    AfterFirstPaint(clock, finish);
    QTimer::singleShot(kFirstFrameWaitMs, &clock, finish);
}
