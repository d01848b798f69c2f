#include "CommandLine.h"
#include "ConfigExchange.h"
#include "DisplayChoice.h"
#include "SettingsLocation.h"
#include "SingleClock.h"
#include "TerminationSignals.h"
#include "UiLanguage.h"
#include "UiTranslations.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "exception_box.h"
#include "modal_loops.h"
#include "x11.h"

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

int main(int argc, char* argv[]) {
    const CommandLine command = ParseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run) return Answer(command);
    if (!ChooseX11(command)) return 1;
    // Claimed before the window exists: a second start on the file brings
    // the running clock forward instead.
    SettingsFileClaim claim = ClaimSettingsFile(
        ChooseSettingsFile(ExecutablePath(), command.configFile, UserEnvironment::FromProcess()).path);
    if (!claim.run) return claim.exitStatus;
    // A tick sends a few thousand pixels. Through shared memory, Qt's X11
    // backend waits for the server to release the segment before each paint,
    // a round trip and two thread switches a second that cost more than the
    // plain request. The user's own setting wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    VelmorinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorin"));
    InstallTranslations(UiLanguage(LocaleVariables::FromProcess()));
    try {
        auto clock = std::make_unique<TForm1>(nullptr, TForm1::TimeSource{}, command.configFile);
        std::unique_ptr<TForm2> settings;  // built when first asked for
        // The clock's own, so that the window manager keeps it above the clock.
        clock->SetSettingsDialog([&settings, &window = *clock]() -> TForm2& {
            if (!settings) {
                settings = std::make_unique<TForm2>(&window);
                Form2 = settings.get();
            }
            return *settings;
        });
        // The icon's pictures, and the answer to a later start (which waits
        // in the socket's queue meanwhile), come after the face is on the
        // screen, or before a start-up recovery's first box, which shows the
        // icon.
        bool finished = false;
        const auto finishStart = [&finished, &window = *clock, &claim] {
            if (std::exchange(finished, true)) return;
            QApplication::setWindowIcon(ApplicationIcon());
            AnswerLaterStarts(window, std::move(claim.listener));
        };
        clock->StartupRecovery = [&window = *clock, finishStart] {
            finishStart();
            RecoverFromFailedStart(window);
        };
        EndSoonAfterTerminationSignals(kTerminationGrace);
        CloseOnTerminationSignals(*clock);
        AfterFirstPaint(*clock, finishStart);
        QTimer::singleShot(kFirstFrameWaitMs, clock.get(), finishStart);
        clock->show();
        // A signal during the start-up question ends the program before its
        // loop: QApplication::quit() does nothing until exec() runs.
        if (!ModalLoopsEnded()) QApplication::exec();
        settings.reset();
        Form2 = nullptr;
        clock.reset();  // writes the settings on the way out
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
