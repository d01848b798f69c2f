#include "SettingsStore.h"

#include "SettingsWatch.h"
#include "inifile.h"

#include <cstdio>

namespace {

// Said once at start; the saves then report "… に書き込めません" as any
// file that cannot be written does.
void ReportUnusableFile(const platform::ProfileFile& file) {
    using platform::Refusal;
    const Refusal problem = file.Problem();
    if (problem == Refusal::None || problem == Refusal::NoFolder) return;
    std::fprintf(stderr, "velmorin: the settings file %s %s: the clock uses its defaults and cannot save\n",
                 file.Path().c_str(), platform::Explain(problem, file.ProblemStat()).c_str());
}

}  // namespace

SettingsStore::SettingsStore(QObject& owner, SettingsFile file, std::function<void()> changed)
    : file_(std::move(file)), watch_(new SettingsWatch(&owner, std::move(changed))) {}

StoredSettings SettingsStore::Read() {
    const std::string read = SettingsFileToRead(file_);
    const bool seed = read != file_.path;
    platform::TIniFile ini(read, seed ? platform::ProfileOrigin::Seed : platform::ProfileOrigin::Own);
    StoredSettings stored;
    ReadSettings(ini, stored.settings, stored.window);
    ReportUnusableFile(ini.File());
    Note(stored, ini);
    return stored;
}

void SettingsStore::StartWatching() {
    watching_ = true;
    watch_->Watch(file_.path);
}

bool SettingsStore::Write(StoredSettings& mine, StoredSettings& before) {
    PrepareSettingsFileForWriting(file_);
    platform::TIniFile ini(file_.path);
    const StoredSettings synced = synced_;
    const std::uint64_t fingerprint = fingerprint_;
    const bool edited = TakeEdits(ini, mine, &before);
    try {
        WriteSettings(ini, mine.settings, mine.window);
    } catch (...) {
        synced_ = synced;
        fingerprint_ = fingerprint;
        throw;
    }
    Note(mine, ini);
    if (watching_) watch_->Watch(file_.path);
    return edited;
}

bool SettingsStore::TakeHandEdits(StoredSettings& mine) {
    platform::TIniFile ini(file_.path);
    if (!TakeEdits(ini, mine, nullptr)) return false;
    ++reloads_;
    return true;
}

void SettingsStore::SaveFailed(const std::exception& error) {
    if (!failureReported_) std::fprintf(stderr, "velmorin: %s\n", error.what());
    failureReported_ = true;
}

void SettingsStore::Note(const StoredSettings& stored, platform::TIniFile& ini) {
    synced_ = stored;
    fingerprint_ = platform::TextFingerprint(ini.File().Text());
}

bool SettingsStore::TakeEdits(platform::TIniFile& ini, StoredSettings& mine, StoredSettings* before) {
    const platform::ProfileFile& file = ini.File();
    // A file that is missing or cannot be read holds no edits: a save recreates or reports it.
    if (!file.Exists() || file.Problem() != platform::Refusal::None) return false;
    if (platform::TextFingerprint(file.Text()) == fingerprint_) return false;
    StoredSettings now;
    ReadSettings(ini, now.settings, now.window);
    const bool taken = TakeChangedKeys(synced_, now, mine);
    if (before) *before = synced_;
    Note(now, ini);
    return taken;
}
