// The clock's settings file: read at start, written whole, and watched for
// changes behind the clock's back. What it held when the clock last read or
// wrote it tells another hand's edits from the clock's own writes.
#pragma once

#include "ClockSettings.h"
#include "SettingsLocation.h"

#include <cstdint>
#include <exception>
#include <functional>

class QObject;
class SettingsWatch;
namespace platform { class TIniFile; }

class SettingsStore {
public:
    // `changed` runs when the file changed behind the clock's back, once
    // watched; a watch owned by `owner`.
    SettingsStore(QObject& owner, SettingsFile file, std::function<void()> changed);

    const SettingsFile& File() const { return file_; }
    const SettingsWatch& Watch() const { return *watch_; }
    // How many times another hand's changes were taken (TakeHandEdits).
    int Reloads() const { return reloads_; }

    // The settings the file holds (the seed's on a first start, the same
    // text and so no edit); a file that cannot be used is said once on stderr.
    StoredSettings Read();
    // Watches the file from now on.
    void StartWatching();
    // Writes `mine`, first taking into it the keys another hand edited since
    // the file was last read or written (what they were goes to `before`):
    // true when there were any. Raises as WriteSettings does; the edits are
    // then still to be taken.
    bool Write(StoredSettings& mine, StoredSettings& before);
    // Takes into `mine` the keys another hand changed; true when there were any.
    bool TakeHandEdits(StoredSettings& mine);

    // A save that fails is said once on stderr, until one succeeds.
    void Saved() { failureReported_ = false; }
    void SaveFailed(const std::exception& error);

private:
    bool TakeEdits(platform::TIniFile& ini, StoredSettings& mine, StoredSettings* before);
    void Note(const StoredSettings& stored, platform::TIniFile& ini);

    SettingsFile file_;
    SettingsWatch* watch_;  // owned by the owner
    bool watching_ = false;
    StoredSettings synced_;
    std::uint64_t fingerprint_ = 0;  // of the file's text
    int reloads_ = 0;
    bool failureReported_ = false;
};
