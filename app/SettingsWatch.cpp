#include "SettingsWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

SettingsWatch::SettingsWatch(QObject* parent, std::function<void()> changed)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)), changed_(std::move(changed)) {
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] { changed_(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &SettingsWatch::Changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &SettingsWatch::Changed);
}

void SettingsWatch::Watch(const std::string& path) {
    path_ = path;
    if (path.empty()) return;
    const QString file = QFile::decodeName(path.c_str());
    const QFileInfo info(file);
    QStringList wanted{file, info.absolutePath()};
    // A link's target is where an editor's rename happens.
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty() && target != info.absoluteFilePath()) wanted << target << QFileInfo(target).absolutePath();
    // Watched anew each time: a file replaced by a rename is another inode,
    // and the old one's watch may not have gone yet.
    const QStringList files = watcher_->files();
    if (!files.isEmpty()) watcher_->removePaths(files);
    const QStringList folders = watcher_->directories();
    for (const QString& one : wanted) {
        if (!folders.contains(one) && QFileInfo::exists(one)) watcher_->addPath(one);
    }
}

bool SettingsWatch::Settling() const { return settle_->isActive(); }

void SettingsWatch::Changed() {
    ++changesSeen_;
    Watch(path_);
    settle_->start();
}
