/*
 * Decides which settings file is used and where dial files are looked for. ChooseSettingsFile
 * gives a path and, when the file beside the executable exists but cannot be written, that file as
 * a seed. SettingsFileToRead falls back on the seed until the per-user file exists;
 * PrepareSettingsFileForWriting has to run before a write, to make the folder and copy the seed.
 * DialFolders lists the folders that FindDial searches in order.
 */
#include "SettingsLocation.h"

#include "ClockSettings.h"
#include "profile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserFolder = "velmorin";
constexpr const char* kUserFileName = "velmorin.INI";
constexpr const char* kInstalledDials = "../share/velmorin/dials";

bool CanBeWritten(const std::string& path) {
    try {
        platform::ProfileFile::Load(path).CheckWritable();
        return true;
    } catch (const platform::EIniFileException&) {
        return false;
    }
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    return {xdg ? xdg : "", home ? home : ""};
}

SettingsFile ChooseSettingsFile(const std::string& exePath, const std::string& configOption,
                                const UserEnvironment& environment) {
    if (!configOption.empty()) return {Absolute(configOption), {}};
    const std::string beside = IniPathForExecutable(exePath);
    if (CanBeWritten(beside)) return {beside, {}};

    // XDG base directories must be absolute: a relative XDG_CONFIG_HOME is ignored.
    fs::path base = environment.xdgConfigHome;
    if (base.empty() || base.is_relative()) base = fs::path(environment.home) / ".config";
    // With no XDG_CONFIG_HOME and a home of /home/u this is /home/u/.config/velmorin/velmorin.INI.
    const fs::path perUser = base / kUserFolder / kUserFileName;
    return {perUser.string(), IsFile(beside) ? beside : std::string()};
}

std::string SettingsFileToRead(const SettingsFile& file) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link at the path counts as existing and
    // the seed is not read in its place.
    if (file.seed.empty() || fs::exists(fs::symlink_status(file.path, error))) return file.path;
    return file.seed;
}

void PrepareSettingsFileForWriting(const SettingsFile& file) {
    std::error_code error;
    const fs::path path = file.path;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    if (!file.seed.empty() && !fs::exists(fs::symlink_status(path, error)))
        fs::copy_file(file.seed, path, fs::copy_options::skip_existing, error);
}

std::vector<std::string> DialFolders(const std::string& exePath, const std::string& settingsPath) {
    std::vector<std::string> folders;
    const fs::path settingsFolder = fs::path(settingsPath).parent_path();
    if (!settingsFolder.empty()) folders.push_back(settingsFolder.string());
    const fs::path exeFolder = fs::path(exePath).parent_path();
    // For an executable /opt/bin/app this gives /opt/share/velmorin/dials; the ".." is folded in
    // the text alone, without looking at the disk.
    if (!exeFolder.empty()) folders.push_back((exeFolder / kInstalledDials).lexically_normal().string());
    return folders;
}

std::string FindDial(const std::string& fileName, const std::vector<std::string>& folders) {
    const fs::path name = fileName;
    // A relative name that is a file from the current directory wins over the folders, and a name
    // found nowhere comes back unchanged.
    if (fileName.empty() || name.is_absolute() || IsFile(name)) return fileName;
    for (const std::string& folder : folders) {
        const fs::path candidate = fs::path(folder) / name;
        if (IsFile(candidate)) return candidate.string();
    }
    return fileName;
}
