#include "CommandLine.h"
#include "DisplayChoice.h"
#include "SettingsDialogOwner.h"
#include "SettingsLocation.h"
#include "SingleClock.h"
#include "StartFinish.h"
#include "TerminationSignals.h"
#include "UiLanguage.h"
#include "UiTranslations.h"
#include "Unit1.h"
#include "exception_box.h"
#include "modal_loops.h"

#include <memory>
#include <string>

int main(int argc, char* argv[]) {
    const CommandLine command = ParseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run) return Answer(command);
    if (!ChooseX11(command)) return 1;
    const std::string executable = ExecutablePath();
    const SettingsFile settingsFile =
        ChooseSettingsFile(executable, command.configFile, UserEnvironment::FromProcess());
    // Claimed before the window exists: a second start on the file brings
    // the running clock forward instead.
    SettingsFileClaim claim = ClaimSettingsFile(settingsFile.path);
    if (!claim.run) return claim.exitStatus;
    SendImagesWithoutSharedMemory();
    VelmorinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorin"));
    InstallTranslations(UiLanguage(LocaleVariables::FromProcess()));
    try {
        auto clock = std::make_unique<TForm1>(nullptr, TForm1::TimeSource{}, settingsFile, executable);
        auto settings = std::make_unique<SettingsDialogOwner>(*clock);
        EndSoonAfterTerminationSignals(kTerminationGrace);
        CloseOnTerminationSignals(*clock);
        FinishStartAfterFirstFrame(*clock, std::move(claim.listener));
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
