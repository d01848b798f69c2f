#include "SingleClock.h"

#include "ClockSettings.h"
#include "LaterStartDoor.h"
#include "SettingsLocation.h"
#include "Unit1.h"
#include "window_manager.h"

#include <QColor>
#include <QSocketNotifier>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// A clock that is itself starting (a busy machine, its picture loading) or
// ending is waited for this long before a start gives up on it.
constexpr std::chrono::seconds kPatienceWithRunningClock{20};
// The flash: three short blinks, the face showing through the colour.
constexpr int kFlashBlinks = 3;
constexpr int kFlashOnMs = 180;
constexpr int kFlashOffMs = 120;
constexpr int kFlashAlpha = 120;

// Lies over the face while it flashes; clicks and drags go through to the clock.
class FaceFlash : public QWidget {
public:
    explicit FaceFlash(QWidget& window) : QWidget(&window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("FaceFlash"));
        blink_ = new QTimer(this);
        blink_->setSingleShot(true);
        QObject::connect(blink_, &QTimer::timeout, this, [this] { Step(); });
        hide();
    }

    void Start() {
        phase_ = 0;
        Step();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlpha(kFlashAlpha);
        QPainter(this).fillRect(rect(), colour);
    }

private:
    void Step() {
        if (phase_ >= 2 * kFlashBlinks) {
            hide();
            return;
        }
        const bool on = phase_ % 2 == 0;
        if (on) {
            setGeometry(parentWidget()->rect());  // the picture may have changed the window's size
            raise();
        }
        setVisible(on);
        ++phase_;
        blink_->start(on ? kFlashOnMs : kFlashOffMs);
    }

    QTimer* blink_ = nullptr;
    int phase_ = 0;
};

// Brings the clock forward, or flashes it where it stays below the others;
// says which, and who did.
std::string ComeForward(TForm1& clock) {
    const char* done = kRaisedAnswer;
    if (clock.Place == kPlaceBottom) {
        FlashFace(clock);
        done = kFlashedAnswer;
    } else {
        BringForward(&clock);
    }
    return std::string(done) + ' ' + std::to_string(getpid());
}

// The socket's door, served from the clock's event loop for as long as the clock lives.
class LaterStarts : public QObject {
public:
    LaterStarts(TForm1& clock, UniqueFd listener) : QObject(&clock), clock_(clock), door_(std::move(listener)) {
        if (door_.WatchFd() < 0) return;
        auto* waiting = new QSocketNotifier(door_.WatchFd(), QSocketNotifier::Read, this);
        connect(waiting, &QSocketNotifier::activated, this, &LaterStarts::Serve);
        again_ = new QTimer(this);
        again_->setSingleShot(true);
        connect(again_, &QTimer::timeout, this, &LaterStarts::Serve);
    }

private:
    void Serve() {
        const auto now = std::chrono::steady_clock::now();
        const auto next = door_.Serve(now, [this] { return ComeForward(clock_); });
        if (!next) {
            again_->stop();
            return;
        }
        // A millisecond late rather than early: served early, nothing is due yet.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        again_->start(std::max(std::chrono::milliseconds(0), wait));
    }

    TForm1& clock_;
    LaterStartDoor door_;
    QTimer* again_ = nullptr;
};

}  // namespace

SettingsFileClaim ClaimSettingsFile(const std::string& settingsPath) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ClockStart start = StartOnSettingsFile(CanonicalSettingsPath(settingsPath), runtime ? runtime : "",
                                           kPatienceWithRunningClock);
    SettingsFileClaim claim;
    const char* file = settingsPath.c_str();
    switch (start.outcome) {
    case ClockStart::Outcome::Run:
        if (!start.listener)
            std::fprintf(stderr, "velmorin: later starts on %s cannot reach this clock: %s\n", file,
                         start.problem.c_str());
        claim.lock = std::move(start.lock);
        claim.listener = std::move(start.listener);
        break;
    case ClockStart::Outcome::RunUnguarded:
        std::fprintf(stderr, "velmorin: cannot make sure that only one clock runs on %s: %s\n", file,
                     start.problem.c_str());
        break;
    case ClockStart::Outcome::ComeForwardDone: {
        const std::string& answer = start.answer;
        const bool flashed = answer.rfind(kFlashedAnswer, 0) == 0;
        const std::string process = answer.substr(std::min(answer.size(), answer.find(' ') + 1));
        std::fprintf(stderr, "velmorin: a clock on %s is already running (process %s): %s\n", file, process.c_str(),
                     flashed ? "it stays below the other windows and flashed" : "brought it to the front");
        claim.run = false;
        break;
    }
    case ClockStart::Outcome::NoAnswer:
        std::fprintf(stderr, "velmorin: a clock on %s is already running, but %s; no second clock started\n", file,
                     start.problem.c_str());
        claim.run = false;
        claim.exitStatus = 1;
        break;
    }
    return claim;
}

void AnswerLaterStarts(TForm1& clock, UniqueFd listener) {
    if (listener) new LaterStarts(clock, std::move(listener));
}

void FlashFace(QWidget& window) {
    // FaceFlash has no meta-object of its own: found by name, then checked.
    auto* flash = dynamic_cast<FaceFlash*>(
        window.findChild<QWidget*>(QStringLiteral("FaceFlash"), Qt::FindDirectChildrenOnly));
    if (!flash) flash = new FaceFlash(window);
    flash->Start();
}
