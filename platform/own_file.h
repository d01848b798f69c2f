// The way to a file of the user's own (the settings file), walked one path
// component at a time through open folders, so that no other user can send
// the clock's reads and writes elsewhere.
//
// A symbolic link on the way, the file's own included, is followed only when
// it belongs to the user or to root and stands in a folder that no one else
// can write (not world-writable, owned by the user or root, and writable by
// its group only when that group is the user's private one), as the links of
// a dotfile manager do. Folders and files on the way may belong to anyone;
// whether the file itself may be written is the caller's rule.
#pragma once

#include "unique_fd.h"

#include <string>

#include <sys/stat.h>

namespace platform {

// Why a path cannot be used as the user's own file.
enum class Refusal {
    None,
    ForeignLink,         // a symbolic link of another user on the way
    LinkInSharedFolder,  // a symbolic link in a folder that others can write
    TooManyLinks,
    NoFolder,            // a folder on the way is missing or is not a folder
    NotRegular,          // something other than a regular file at the path
    Unreadable,          // it exists but cannot be opened or read
    TooLarge,
    ForeignFile,         // another user's file, not shared through a group of the user's
};

// A short English clause for stderr: "is a FIFO, not a regular file".
std::string Explain(Refusal refusal, const struct stat& st);

class ReachedFile {
public:
    int Folder() const { return folder_.Get(); }        // open on the folder that holds the file
    const std::string& FolderPath() const { return folderPath_; }  // its links resolved
    const std::string& Name() const { return name_; }              // the file's entry there
    std::string Path() const;
    const struct stat& FolderStat() const { return folderStat_; }
    bool Exists() const { return exists_; }
    const struct stat& Stat() const { return st_; }  // of the entry, never a link; valid when it exists

    // Walks `path` (see above). On Refusal::None the folder is open and the
    // entry looked at; otherwise the reason is given and nothing stays open.
    static Refusal Reach(const std::string& path, ReachedFile& reached);

    // Looks at the entry again: true when it is the same file as before (or
    // still missing), so that nothing was swapped in since the walk.
    bool Unchanged() const;

private:
    UniqueFd folder_;
    std::string folderPath_;
    std::string name_;
    struct stat folderStat_ {};
    bool exists_ = false;
    struct stat st_ {};
};

// True when someone other than the user (and root) may change the folder's entries.
bool OthersCanWrite(const struct stat& folder);

// True for a group the process is in.
bool InOwnGroups(gid_t gid);

}  // namespace platform
