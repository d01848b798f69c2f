// Where the clock keeps its INI file and finds its dial pictures. No Qt here.
//
// The file beside the executable (its path with ".INI") is the rule wherever
// it can be written: a portable install keeps everything in its own folder.
// A system install cannot write there, so the clock uses a per-user file,
// $XDG_CONFIG_HOME/velmorin/velmorin.INI (~/.config/... when the variable is
// unset or not absolute), created at the first save and first filled from
// the file beside the executable when there is one: an administrator's
// defaults. --config names a file of the user's own instead.
#pragma once

#include <string>
#include <vector>

struct SettingsFile {
    std::string path;  // where the settings are written
    std::string seed;  // read while `path` does not exist yet; empty for none
};

struct UserEnvironment {
    std::string xdgConfigHome;  // empty when unset
    std::string home;
    static UserEnvironment FromProcess();
};

// The settings file of a clock started as `exePath`; `configOption` is the
// --config argument, or empty.
SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment);

// The file to read now: the settings file, or its seed while it is missing.
std::string SettingsFileToRead(const SettingsFile& file);

// Makes the settings file's folder and, when the file is missing and there is
// a seed, starts it as a copy of the seed, so the seed's other lines stay.
// Errors are left to the save that follows, which reports them.
void PrepareSettingsFileForWriting(const SettingsFile& file);

// Where a relative dial name is looked for when the current folder does not
// have it: beside the settings file in use, then the installed dials folder
// (share/velmorin/dials under the prefix, found from the executable so that
// a moved prefix still works).
std::vector<std::string> DialFolders(const std::string& exePath, const std::string& settingsPath);

// The name to open for a picture setting: absolute names, names that exist
// from the current folder and names found nowhere are used unchanged.
std::string FindDial(const std::string& fileName, const std::vector<std::string>& folders);
