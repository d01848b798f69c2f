// Where the clock keeps its INI file and finds its dial pictures. No Qt here.
//
// The file beside the executable (its path with ".INI") is the rule wherever
// it can be written: a portable install keeps everything in its own folder.
// An installed program (in its install bindir or a system bin folder) never
// writes beside itself, not even as root, whose every folder is writable;
// it and any program whose folder cannot be written use a per-user file,
// $XDG_CONFIG_HOME/velmorin/velmorin.INI (~/.config/... when the variable is
// unset or not absolute), created at the first save and first filled from
// the file beside the executable when there is one: an administrator's
// defaults. --config names a file of the user's own instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SettingsFile {
    std::string path;          // where the settings are written; empty when there is no home folder
    std::string seed;          // read while `path` does not exist yet; empty for none
    bool makeFolders = false;  // the per-user file, whose missing folders are made
};

struct UserEnvironment {
    std::string xdgConfigHome;  // empty when unset
    std::string home;           // HOME, else the password database's; empty when neither has one
    static UserEnvironment FromProcess();
};

// The settings file of a clock started as `exePath`; `configOption` is the
// --config argument, or empty. `installedFolders` are the folders of an
// installed program (InstalledProgramFolders() unless a test says otherwise).
SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment);
SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment,
                                const std::vector<std::string>& installedFolders);

// The configured install bindir and the system's bin folders.
std::vector<std::string> InstalledProgramFolders();

// The file to read now: the settings file, or its seed while it is missing.
std::string SettingsFileToRead(const SettingsFile& file);

// For the per-user file, makes its missing folders (the configuration folder
// and velmorin/ in it, private: 0700, never the home folder itself). When the
// file is missing and there is a seed, starts it as a copy of the seed's
// text, so the seed's other lines stay; the copy is the user's own new file,
// whatever the seed's mode. Other errors are left to the save that follows,
// which reports them. Raises EIniFileException (naming the per-user file
// under "~") when there is no home folder to keep the file in.
void PrepareSettingsFileForWriting(const SettingsFile& file);

// One name for every path of a settings file, existing or not: absolute, its
// symbolic links (of the file and its folders) resolved. Clocks and their
// autostart entries are told apart by it.
std::string CanonicalSettingsPath(const std::string& path);
// A short, stable name for a canonical path (FNV-1a, 64 bits), for file names.
std::uint64_t SettingsPathHash(const std::string& canonicalPath);

// What --help shows as the settings file in use.
std::string SettingsFileDescription(const SettingsFile& file);

// Where a relative dial name is looked for when the current folder does not
// have it: beside the settings file in use, then the installed dials folder
// (share/velmorin/dials under the prefix, found from the executable so that
// a moved prefix still works).
std::vector<std::string> DialFolders(const std::string& exePath, const std::string& settingsPath);

// The name to open for a picture setting: absolute names, names that exist
// from the current folder and names found nowhere are used unchanged.
std::string FindDial(const std::string& fileName, const std::vector<std::string>& folders);
