/*
 * Settles Qt's platform through environment variables, which QApplication reads as it is built;
 * values already set are kept.
 */
#include "DisplayChoice.h"

#include "x11.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

bool ChooseX11(const CommandLine& command) {
    if (command.qtPlatform.empty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The option outranks the variable. Only the exact name "xcb" gets the display check;
    // "offscreen", say, returns true at once.
    const std::string platform =
        command.qtPlatform.empty() ? qEnvironmentVariable("QT_QPA_PLATFORM").toStdString() : command.qtPlatform;
    if (platform != "xcb") return true;
    RememberX11Display(command.qtDisplay);
    const std::string problem = X11DisplayProblem(command.qtDisplay.c_str());
    if (problem.empty()) return true;
    std::fprintf(stderr, "velmorin: cannot run: %s\n", problem.c_str());
    return false;
}


void SendImagesWithoutSharedMemory() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}
