// The program's command line, read before any window or display is needed,
// so --help and --version answer anywhere.
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Autostart, Error };
    Action action = Action::Run;
    std::string configFile;  // --config; empty for the usual settings file
    bool autostartOn = false;  // --autostart on (Action::Autostart)
    std::string error;       // one line, for Action::Error
    std::string qtPlatform;  // -platform, for Qt; empty when not given
    std::string qtDisplay;   // -display, for Qt; empty when not given
};

// Reads the arguments (argv[0] excluded from meaning). Qt's own options
// (-platform, -display, -style, ...) are accepted and left to QApplication.
CommandLine ParseCommandLine(int argc, char* argv[]);

// Does what --help, --version, --autostart or an error asks for and returns
// the exit status: 0, 1 when --autostart failed, or 2 for a command line that
// cannot be used.
int Answer(const CommandLine& command);

// The running executable's own path, before QCoreApplication exists.
std::string ExecutablePath();
