// What the settings file held when the clock last read or wrote it: a change
// since then is another hand's, told apart from the clock's own writes.
#pragma once

#include "ClockSettings.h"

#include <cstdint>

namespace platform { class TIniFile; }

class SettingsFileSync {
public:
    // The file `ini` holds `stored` now.
    void Note(const StoredSettings& stored, platform::TIniFile& ini);
    // Takes into `mine` the keys another hand changed in the file since it
    // was last noted (what that was goes to `before`), and notes the file as
    // it is; true when there were any.
    bool TakeHandEdits(platform::TIniFile& ini, StoredSettings& mine, StoredSettings* before = nullptr);

private:
    StoredSettings synced_;
    std::uint64_t fingerprint_ = 0;  // of the file's text
};
