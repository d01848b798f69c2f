#include "SettingsFileSync.h"

#include "inifile.h"

void SettingsFileSync::Note(const StoredSettings& stored, platform::TIniFile& ini) {
    synced_ = stored;
    fingerprint_ = platform::TextFingerprint(ini.File().Text());
}

bool SettingsFileSync::TakeHandEdits(platform::TIniFile& ini, StoredSettings& mine, StoredSettings* before) {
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
