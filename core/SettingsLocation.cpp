/*
 * Decides which settings file the clock uses, and where it looks for dials. ChooseSettingsFile
 * takes the path given as an option, else the file beside the program, else a per-user file, with
 * the one beside the program as its seed. SettingsFileToRead returns that seed until the per-user
 * file exists, and PrepareSettingsFileForWriting copies it there, so it must run before the first
 * write. CanonicalSettingsPath and SettingsPathHash give the file the identity from which the lock
 * and socket of a running clock are named.
 */
#include "SettingsLocation.h"

#include "ClockSettings.h"
#include "fnv1a.h"
#include "profile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserFolder = "velmorin";
constexpr const char* kUserFileName = "velmorin.INI";
constexpr const char* kInstalledDials = "../share/velmorin/dials";
// How the per-user file is named when no home folder can be found.
constexpr const char* kPerUserFileOfNoHome = "~/.config/velmorin/velmorin.INI";
// Beside the configured install bindir, where packages and `make install` put programs.
constexpr const char* kSystemProgramFolders[] = {"/usr/bin", "/bin", "/usr/local/bin", "/usr/games",
                                                 "/usr/local/games"};

// Turns the exception by which CheckWritable reports a refusal into a plain answer; an exception
// of another type passes through.
bool CanBeWritten(const platform::ProfileFile& file) {
    try {
        file.CheckWritable();
        return true;
    } catch (const platform::EIniFileException&) {
        return false;
    }
}

// A link that another user could have planted beside a portable program:
// the clock keeps to that file, refused, rather than read the link's target
// as the seed of a per-user file.
bool IsRefusedLink(platform::Refusal problem) {
    using platform::Refusal;
    return problem == Refusal::ForeignLink || problem == Refusal::LinkInSharedFolder ||
           problem == Refusal::TooManyLinks;
}

// Follows links, so a link to a regular file counts; a path that cannot be looked at is simply no
// file, without an exception.
bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Works on the text of the path alone, so the file need not exist: x/../a.INI from /home/u becomes
// /home/u/a.INI. Links are not resolved.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool IsInstalledProgram(const std::string& exePath, const std::vector<std::string>& installedFolders) {
    const fs::path folder = fs::path(exePath).parent_path();
    for (const std::string& installed : installedFolders) {
        std::error_code error;  // /bin and /usr/bin may be one folder
        // Compares the folders on disk, not their spelling, so a link to an installed folder
        // matches too. A folder that does not exist is no match.
        if (fs::equivalent(folder, installed, error)) return true;
    }
    return false;
}

std::string HomeFromPasswordDatabase() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096, '\0');
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer is too small for the entry. It doubles until it holds at least 1
    // MiB, and that size is still tried before giving up.
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    // No error with a null result means that the user has no entry. The folder's name lies in the
    // local buffer, so it is returned as a string of its own.
    return error == 0 && found && found->pw_dir ? found->pw_dir : "";
}

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. An empty XDG_CONFIG_HOME needs no such test, since
    // ChooseSettingsFile treats empty and unset alike.
    return {xdg ? xdg : "", home && *home ? home : HomeFromPasswordDatabase()};
}

std::vector<std::string> InstalledProgramFolders() {
    std::vector<std::string> folders{VELMORIN_INSTALL_BINDIR};
    folders.insert(folders.end(), std::begin(kSystemProgramFolders), std::end(kSystemProgramFolders));
    return folders;
}

SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment) {
    return ChooseSettingsFile(exePath, configOption, environment, InstalledProgramFolders());
}

SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment,
                                const std::vector<std::string>& installedFolders) {
    if (!configOption.empty()) return {Absolute(configOption), {}};
    const std::string beside = IniPathForExecutable(exePath);
    // An installed program skips this block even when its user could write there, as root can: the
    // file beside it then serves only as a seed.
    if (!IsInstalledProgram(exePath, installedFolders)) {
        const platform::ProfileFile file = platform::ProfileFile::Load(beside);
        if (IsRefusedLink(file.Problem()) || CanBeWritten(file)) return {beside, {}};
    }

    const std::string seed = IsFile(beside) ? beside : std::string();
    // XDG base directories must be absolute: a relative XDG_CONFIG_HOME is ignored.
    fs::path base = environment.xdgConfigHome;
    if (base.empty() || base.is_relative()) {
        // Never a file relative to the folder the clock happens to be started in.
        const fs::path home = environment.home;
        // With no path but perhaps a seed, settings can still be read, while
        // PrepareSettingsFileForWriting throws.
        if (!home.is_absolute()) return {{}, seed};
        base = home / ".config";
    }
    // For the home folder /home/u this gives /home/u/.config/velmorin/velmorin.INI. The last value
    // lets PrepareSettingsFileForWriting make the two folders above the file.
    return {(base / kUserFolder / kUserFileName).string(), seed, true};
}

std::string SettingsFileToRead(const SettingsFile& file) {
    std::error_code error;
    if (file.path.empty()) return file.seed;
    // The status is that of the link itself, so even a link that leads nowhere counts as the
    // user's file and keeps the seed from being read.
    if (file.seed.empty() || fs::exists(fs::symlink_status(file.path, error))) return file.path;
    return file.seed;
}

void PrepareSettingsFileForWriting(const SettingsFile& file) {
    if (file.path.empty()) throw platform::EIniFileException(kPerUserFileOfNoHome);
    const fs::path path = file.path;
    // The outer folder comes first because mkdir makes one level only. Folders that are already
    // there make it fail harmlessly, so its result is ignored.
    if (file.makeFolders) {
        // Private, as the XDG rules ask; a missing home folder is never made.
        for (const fs::path& folder : {path.parent_path().parent_path(), path.parent_path()})
            (void)mkdir(folder.c_str(), 0700);
    }
    std::error_code error;
    // The same test as in SettingsFileToRead, so reading moves from the seed to the new file once
    // the copy is there, and a file already there is not replaced by the seed.
    if (!file.seed.empty() && !fs::exists(fs::symlink_status(path, error)))
        (void)platform::CreateProfileFileFrom(file.seed, file.path);
}

std::string CanonicalSettingsPath(const std::string& path) {
    std::error_code error;
    // Resolves links in the part of the path that exists and only tidies the rest, so a file not
    // yet written has a canonical path too.
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? Absolute(path) : canonical.string();
}

// RendezvousFor puts this value in the lock's name, so each process must get the same hash for the
// same path, or two clocks could run on one file.
std::uint64_t SettingsPathHash(const std::string& canonicalPath) { return platform::Fnv1a64(canonicalPath); }

std::string SettingsFileDescription(const SettingsFile& file) {
    return file.path.empty() ? std::string("none: no home folder for ") + kPerUserFileOfNoHome : file.path;
}

// The order is the order of search: dials beside the settings file come before the installed ones.
// A program in /usr/bin gives /usr/share/velmorin/dials.
std::vector<std::string> DialFolders(const std::string& exePath, const std::string& settingsPath) {
    std::vector<std::string> folders;
    const fs::path settingsFolder = fs::path(settingsPath).parent_path();
    if (!settingsFolder.empty()) folders.push_back(settingsFolder.string());
    const fs::path exeFolder = fs::path(exePath).parent_path();
    if (!exeFolder.empty()) folders.push_back((exeFolder / kInstalledDials).lexically_normal().string());
    return folders;
}

std::string FindDial(const std::string& fileName, const std::vector<std::string>& folders) {
    const fs::path name = fileName;
    // A relative name is tried from the current folder first. An absolute one is returned even if
    // no such file exists.
    if (fileName.empty() || name.is_absolute() || IsFile(name)) return fileName;
    for (const std::string& folder : folders) {
        const fs::path candidate = fs::path(folder) / name;
        if (IsFile(candidate)) return candidate.string();
    }
    return fileName;
}
