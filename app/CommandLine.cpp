/*
 * Reads the arguments into a CommandLine and carries out the actions that need no clock window:
 * help, version, autostart and the report of an error. ParseCommandLine only settles on one action
 * and its values; Answer then performs it and returns the exit code. Arguments pass through Qt as
 * Latin-1 in both directions, so the bytes of a path survive. Help and autostart both find the
 * settings file from the executable's path, --config and the user's environment.
 */
#include "CommandLine.h"

#include "Autostart.h"
#include "SettingsLocation.h"
#include "UiLanguage.h"
#include "UiTranslations.h"
#include "Verinfo.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kFailure = 1;
// Differs from kFailure, so a script can tell a mistyped command from a task that failed.
constexpr int kUsageError = 2;

// QApplication takes these itself; they must not count as unknown here.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                       "style", "stylesheet", "session", "qwindowgeometry", "qwindowicon",
                                       "qwindowtitle", "name", "title", "visual"};
// These take no value. Listed among the value options, "-sync" would swallow the argument after
// it.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Only marked for translation here and looked up when Answer prints it. The English text is the
// key of that lookup, so an edit here has to be made in the translations too.
const char kHelp[] = QT_TRANSLATE_NOOP(
    "CommandLine",
    "Usage: velmorin [options]\n"
    "An analog desktop clock whose dial is a picture of your choice (BMP, PNG or SVG).\n"
    "Right-click the clock for its menu: About, settings, where it stands, dragging, exit.\n"
    "Over the clock, Ctrl + mouse wheel zooms it (SCALE) and Shift + mouse wheel\n"
    "changes its opacity (OPACITY); both are kept in the settings.\n"
    "\n"
    "Options:\n"
    "  -h, --help           show this help and exit\n"
    "  -v, --version        show the program's version and exit\n"
    "      --config FILE    keep this clock's settings in FILE (several clocks,\n"
    "                       each with settings of its own)\n"
    "      --autostart on|off\n"
    "                       start this clock, with its settings file, at login\n"
    "                       (an entry in $XDG_CONFIG_HOME/autostart), or no longer\n"
    "\n"
    "The settings live in velmorin.INI beside a program that is not installed, where\n"
    "that folder can be written; otherwise in $XDG_CONFIG_HOME/velmorin/velmorin.INI\n"
    "(~/.config/...). A second start on the settings file of a running clock\n"
    "brings that clock forward instead.\n");
// Answer fills in %1 itself. A translation has to keep it, or the line goes out without the file.
const char kSettingsFileInUse[] = QT_TRANSLATE_NOOP("CommandLine", "Settings file in use: %1");

// Option names are ASCII, so arguments read as Latin-1 parse as they would in
// any encoding and give their values back byte for byte: a file name that is
// not UTF-8 still names the same file.
QString ArgumentText(const char* argument) { return QString::fromLatin1(argument); }
// The way back from ArgumentText: byte E9 became U+00E9 and is E9 again here. Text with characters
// beyond U+00FF would not survive it.
std::string ArgumentBytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

// Follows the kernel's link instead of argv[0], so the path does not depend on how the program was
// called or from which folder. If the link cannot be read, the bare program name is returned,
// which is not an absolute path.
std::string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("velmorin") : self.string();
}

CommandLine ParseCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << ArgumentText(argv[i]);
    // parse() takes the first entry for the program's name, so the list needs one even when argc
    // is 0.
    if (arguments.isEmpty()) arguments << QStringLiteral("velmorin");

    QCommandLineParser parser;
    // Qt's options come with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Since one dash introduces a long option here, "-hv" is an unknown option and not -h with -v.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption autostart(QStringLiteral("autostart"), QString(), QStringLiteral("on|off"));
    parser.addOptions({help, version, config, autostart});
    for (const char* name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine command;
    // parse() returns its failure, where process() would print a message and end the program
    // itself; the error is left for Answer to report.
    if (!parser.parse(arguments)) {
        command.action = CommandLine::Action::Error;
        command.error = ArgumentBytes(parser.errorText());
        return command;
    }
    if (!parser.positionalArguments().isEmpty()) {
        command.action = CommandLine::Action::Error;
        command.error = "unexpected argument '" + ArgumentBytes(parser.positionalArguments().first()) + "'";
        return command;
    }
    // value() gives the last one when an option is repeated, and an empty string when it is
    // absent. Only isSet() tells an empty --config from none.
    command.configFile = ArgumentBytes(parser.value(config));
    command.qtPlatform = ArgumentBytes(parser.value(QStringLiteral("platform")));
    command.qtDisplay = ArgumentBytes(parser.value(QStringLiteral("display")));
    const std::string autostartValue = ArgumentBytes(parser.value(autostart));
    // The order decides between options given together. Wrong values come first, so "--help
    // --autostart maybe" is an error; "--help --autostart on" shows the help and leaves the login
    // entry alone.
    if (parser.isSet(config) && command.configFile.empty()) {
        command.action = CommandLine::Action::Error;
        command.error = "--config needs a file name";
    } else if (parser.isSet(autostart) && autostartValue != "on" && autostartValue != "off") {
        command.action = CommandLine::Action::Error;
        command.error = "--autostart takes on or off, not '" + autostartValue + "'";
    } else if (parser.isSet(help)) {
        command.action = CommandLine::Action::Help;
    } else if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
    } else if (parser.isSet(autostart)) {
        command.action = CommandLine::Action::Autostart;
        command.autostartOn = autostartValue == "on";
    }
    return command;
}

namespace {

// The entry goes to the session's autostart folder; no display is needed.
int SetAutostart(const CommandLine& command) {
    const UserEnvironment environment = UserEnvironment::FromProcess();
    const std::string exe = ExecutablePath();
    const SettingsFile file = ChooseSettingsFile(exe, command.configFile, environment);
    // No path means no settings file could be settled on; the description is printed as the
    // reason.
    if (file.path.empty()) {
        std::fprintf(stderr, "velmorin: cannot start at login: %s\n", SettingsFileDescription(file).c_str());
        return kFailure;
    }
    // The choice made once more as if --config were absent. It can be empty, and then the file
    // counts as not the default.
    const std::string usual = ChooseSettingsFile(exe, {}, environment).path;
    // --config naming the file the clock uses anyway needs no --config at login.
    const bool defaultFile = !usual.empty() && CanonicalSettingsPath(usual) == CanonicalSettingsPath(file.path);
    const std::string folder = AutostartFolder(environment);
    // Both branches use this one name, so "off" looks for the entry that "on" writes for the same
    // settings file.
    const std::string name = AutostartEntryName(file.path, defaultFile);
    AutostartResult result;
    if (command.autostartOn) {
        // Named without the path, which may be what cannot be printed.
        const std::pair<const char*, std::string> names[] = {{"the program's", exe},
                                                             {"the settings file's", defaultFile ? "" : file.path}};
        // Both names are checked before anything is written, so a refusal leaves an earlier entry
        // as it was. For the default file an empty text is checked, as its path is not needed in
        // the entry.
        for (const auto& [whose, path] : names) {
            const std::string problem = AutostartTextProblem(path);
            if (problem.empty()) continue;
            std::fprintf(stderr, "velmorin: cannot start at login: %s name %s\n", whose, problem.c_str());
            return kFailure;
        }
        result = WriteAutostartEntry(folder, name, AutostartEntry(exe, file.path, defaultFile));
    } else {
        // An entry that did not exist is told apart by wasThere, in the message alone; the exit
        // code depends on ok.
        result = RemoveAutostartEntry(folder, name);
    }
    if (!result.ok) {
        std::fprintf(stderr, "velmorin: %s\n", result.error.c_str());
        return kFailure;
    }
    if (command.autostartOn)
        std::printf("Starts at login with %s: wrote %s\n", file.path.c_str(), result.entryPath.c_str());
    else
        std::printf("No longer starts at login with %s: %s %s\n", file.path.c_str(), result.entryPath.c_str(),
                    result.wasThere ? "removed" : "was not there");
    return 0;
}

}  // namespace

// Run also gives 0, with nothing done: the caller has to look at the action, not at this result,
// to know whether a clock is to start.
int Answer(const CommandLine& command) {
    switch (command.action) {
    case CommandLine::Action::Run: return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "velmorin: %s (see velmorin --help)\n", command.error.c_str());
        return kUsageError;
    case CommandLine::Action::Help: {
        // --config counts here too, so the closing line describes the file chosen for this very
        // command line.
        const SettingsFile file =
            ChooseSettingsFile(ExecutablePath(), command.configFile, UserEnvironment::FromProcess());
        const std::string language = UiLanguage(LocaleVariables::FromProcess());
        // The file's name goes out byte for byte: it need not be UTF-8.
        std::string inUse = TranslatedWithoutApplication(language, "CommandLine", kSettingsFileInUse).toStdString();
        const std::size_t at = inUse.find("%1");
        if (at != std::string::npos) inUse.replace(at, 2, SettingsFileDescription(file));
        std::printf("%s\n%s\n", qUtf8Printable(TranslatedWithoutApplication(language, "CommandLine", kHelp)),
                    inUse.c_str());
        return 0;
    }
    case CommandLine::Action::Autostart: return SetAutostart(command);
    case CommandLine::Action::Version: {
        VerInfo info;
        // Read from the executable's own file at run time. An empty FileVersion is printed as a
        // remark and still ends with 0.
        info.ReadFrom(ExecutablePath());
        std::printf("Velmorin %s\n", info.FileVersion.empty() ? "(no version information)" : info.FileVersion.c_str());
        return 0;
    }
    }
    return 0;
}
