#include "CommandLine.h"
#include "ConfigExchange.h"
#include "DisplayChoice.h"
#include "SettingsLocation.h"
#include "SingleClock.h"
#include "TerminationSignals.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "exception_box.h"
#include "modal_loops.h"

#include <memory>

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
    QApplication::setWindowIcon(ApplicationIcon());
    try {
        auto clock = std::make_unique<TForm1>(nullptr, TForm1::TimeSource{}, command.configFile);
        auto settings = std::make_unique<TForm2>();  // hidden until asked for
        Form2 = settings.get();
        clock->SetSettingsDialog(*settings);
        clock->StartupRecovery = [&window = *clock] { RecoverFromFailedStart(window); };
        CloseOnTerminationSignals(*clock);
        AnswerLaterStarts(*clock, std::move(claim.listener));
        clock->show();
        // A signal during the start-up question ends the program before its
        // loop: QApplication::quit() does nothing until exec() runs.
        if (!ModalLoopsEnded()) QApplication::exec();
        settings.reset();
        clock.reset();  // writes the settings on the way out
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
