// Watches the settings file for changes made behind the clock's back: a hand
// edit, or an editor's save that replaces the file by a rename. The file and
// its folder are watched (and, for a link, the folder of what it names), so
// that a replaced file is watched again; changes that come in a burst, as an
// editor writes in steps, give one call once the file has been still for a
// moment. Whether the file really differs from what the clock last wrote is
// the caller's to tell.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QFileSystemWatcher;
class QTimer;

class SettingsWatch : public QObject {
public:
    // How long the file must be still before `changed` runs.
    static constexpr int kSettleMs = 250;

    SettingsWatch(QObject* parent, std::function<void()> changed);

    // Watches `path` from now on; again after a save, which may have made
    // its folder. An empty path watches nothing.
    void Watch(const std::string& path);

    // Changes seen so far, and whether a call is still waiting for the file to settle.
    int ChangesSeen() const { return changesSeen_; }
    bool Settling() const;

private:
    void Changed();

    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    std::function<void()> changed_;
    std::string path_;
    int changesSeen_ = 0;
};
