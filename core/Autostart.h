// Starting a clock with the session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/, ~/.config/autostart/ by default) per
// settings file, which starts this program on that file. No Qt here.
#pragma once

#include "SettingsLocation.h"

#include <string>

// The folder the session reads autostart entries from; empty without a
// home folder. A relative XDG_CONFIG_HOME is ignored, as for the settings.
std::string AutostartFolder(const UserEnvironment& environment);

// The entry's file name: "velmorin.desktop" for the program's default
// settings file, otherwise "velmorin-<file's stem>-<hash of its path>.desktop",
// the stem cut to safe characters, so two files never share an entry.
std::string AutostartEntryName(const std::string& settingsPath, bool defaultFile);

// One argument for a desktop entry's Exec key: quoted where the Desktop
// Entry rules ask, "%" doubled, then escaped as a string value.
std::string DesktopExecArgument(const std::string& argument);

// The entry's text: it starts `executable`, with --config `settingsPath`
// unless the file is the program's default. Both must be UTF-8 without
// control characters (see AutostartTextProblem).
std::string AutostartEntry(const std::string& executable, const std::string& settingsPath, bool defaultFile);

// Why a path cannot be written into an entry (an entry is UTF-8 text, one
// key a line), in words that follow "its name"; empty when it can.
std::string AutostartTextProblem(const std::string& path);

struct AutostartResult {
    bool ok = false;
    std::string entryPath;  // the entry written or removed (or that would be)
    std::string error;      // why not, for the user
    bool wasThere = false;  // for a removal: there was an entry to remove
};

// Writes the entry atomically into `folder`, made private (0700) with its
// missing parent when absent (never a missing home folder).
AutostartResult WriteAutostartEntry(const std::string& folder, const std::string& name, const std::string& text);
// Removes the entry; a missing one is no error.
AutostartResult RemoveAutostartEntry(const std::string& folder, const std::string& name);
