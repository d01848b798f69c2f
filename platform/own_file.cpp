/*
 * Resolves a path by hand, holding an open descriptor on the current folder, and judges each
 * symbolic link by owner and by the folder holding it before following it. Reach drives the walk
 * over a queue of names, into which link targets are spliced, and keeps the folder's descriptor,
 * status and text path in step. CheckLink and OthersCanWrite make the decision from that status.
 * Unchanged is meaningful only after a Reach that returned None, since it looks through the folder
 * left open.
 */
#include "own_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// As the kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

// Empty components are dropped: "/a//b/" gives "a" and "b". The leading slash is lost too, so
// callers test for it themselves.
std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.emplace_back(path, start, slash - start);
        start = slash + 1;
    }
    return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    if (folder == "/" || slash == std::string::npos) return folder == "/" ? folder : Joined(folder, "..");
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// getpwuid_r and getgrgid_r with a buffer that grows as they ask.
template <class Entry, class Lookup>
bool LookUp(Lookup lookup, Entry& entry, std::vector<char>& buffer) {
    // The strings in `entry` point into `buffer`, so the caller keeps both alive together.
    // Doubling stops at 1 MiB; a record needing more counts as not found, as does a null `found`
    // without an error.
    buffer.resize(4096);
    Entry* found = nullptr;
    int error = 0;
    while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return error == 0 && found;
}

// The user's private group: the user's primary group, of the user's name,
// with no other member on record.
bool IsPrivateGroup(gid_t gid) {
    passwd user{};
    group grp{};
    std::vector<char> userBuffer, groupBuffer;
    const uid_t uid = geteuid();
    // A failed lookup means "not private", so a group-writable folder then counts as writable by
    // others.
    if (!LookUp(
            [uid](passwd* e, char* b, std::size_t n, passwd** f) { return getpwuid_r(uid, e, b, n, f); },
            user, userBuffer) ||
        !LookUp([gid](group* e, char* b, std::size_t n, group** f) { return getgrgid_r(gid, e, b, n, f); },
                grp, groupBuffer))
        return false;
    if (user.pw_gid != gid || std::strcmp(user.pw_name, grp.gr_name) != 0) return false;
    for (char** member = grp.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    }
    return true;
}

bool IsOwnOrRoots(uid_t uid) { return uid == geteuid() || uid == 0; }

// `folder` is the one holding the link, not the one it points to. Whoever can write there could
// swap the link, even if its present owner is acceptable.
Refusal CheckLink(const struct stat& link, const struct stat& folder) {
    if (!IsOwnOrRoots(link.st_uid)) return Refusal::ForeignLink;
    if (OthersCanWrite(folder)) return Refusal::LinkInSharedFolder;
    return Refusal::None;
}

// An empty name reads the link that `folder` itself is open on. readlinkat cuts silently and adds
// no terminator, so a result filling the whole buffer is refused as possibly cut.
bool ReadLink(int folder, const char* name, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t n = readlinkat(folder, name, buffer, sizeof buffer);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

int OpenFolder(int at, const char* name) { return openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

// A foreign owner counts whatever the mode bits say, since an owner can change them. The sticky
// bit makes no difference: a root-owned folder of mode 1777 still gives true.
bool OthersCanWrite(const struct stat& folder) {
    if ((folder.st_mode & S_IWOTH) || !IsOwnOrRoots(folder.st_uid)) return true;
    return (folder.st_mode & S_IWGRP) && !IsPrivateGroup(folder.st_gid);
}

bool InOwnGroups(gid_t gid) {
    // Tested apart because getgroups may leave the effective group out of its list.
    if (gid == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    }
    return false;
}

// `st` matters only for NotRegular, where it picks the wording.
std::string Explain(Refusal refusal, const struct stat& st) {
    switch (refusal) {
    case Refusal::None: return "can be used";
    case Refusal::ForeignLink: return "is reached through a symbolic link of another user";
    case Refusal::LinkInSharedFolder: return "is reached through a symbolic link in a folder that others can write";
    case Refusal::TooManyLinks: return "is reached through too many symbolic links";
    case Refusal::NoFolder: return "is in a folder that does not exist";
    case Refusal::NotRegular:
        if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a regular file";
        if (S_ISDIR(st.st_mode)) return "is a folder, not a regular file";
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
        if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
        return "is not a regular file";
    case Refusal::Unreadable: return "cannot be read";
    case Refusal::TooLarge: return "is larger than 16 MiB";
    case Refusal::ForeignFile: return "belongs to another user";
    }
    return "cannot be used";
}

std::string ReachedFile::Path() const { return Joined(folderPath_, name_); }

Refusal ReachedFile::Reach(const std::string& path, ReachedFile& reached) {
    reached = ReachedFile();
    const bool absolute = !path.empty() && path.front() == '/';
    std::string at = absolute ? "/" : ".";
    UniqueFd folder(OpenFolder(AT_FDCWD, at.c_str()));
    struct stat folderStat {};
    if (!folder || fstat(folder.Get(), &folderStat) != 0) return Refusal::NoFolder;
    std::deque<std::string> todo = Components(path);
    int links = 0;
    // The target of a link takes the link's place in what is left to walk.
    const auto follow = [&](const std::string& target) {
        std::deque<std::string> parts = Components(target);
        // With "c" left to walk, a target "x/y" makes the queue x, y, c. A relative target starts
        // from `folder`, which is still the one holding the link.
        todo.insert(todo.begin(), parts.begin(), parts.end());
        if (target.empty() || target.front() != '/') return true;
        UniqueFd root(OpenFolder(AT_FDCWD, "/"));
        if (!root || fstat(root.Get(), &folderStat) != 0) return false;
        folder = std::move(root);
        at = "/";
        return true;
    };
    while (!todo.empty()) {
        const std::string part = std::move(todo.front());
        todo.pop_front();
        // Judged anew each round, as a followed link may add parts. A final "." or ".." names a
        // folder, so it is never taken as the file's entry.
        const bool last = todo.empty() && part != "." && part != "..";
        if (part == ".") {
            if (todo.empty()) return Refusal::NotRegular;
            continue;
        }
        struct stat st {};
        if (last) {
            if (fstatat(folder.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) return errno == ENOTDIR ? Refusal::NoFolder : Refusal::Unreadable;
                // A missing entry is still a success, so that the caller can create it in the open
                // folder.
                reached.exists_ = false;
            } else if (S_ISLNK(st.st_mode)) {
                // One count serves links in the middle and at the end, so a link to itself ends
                // too: 40 are followed, the 41st is refused.
                if (++links > kMaxLinks) return Refusal::TooManyLinks;
                if (const Refusal why = CheckLink(st, folderStat); why != Refusal::None) return why;
                std::string target;
                if (!ReadLink(folder.Get(), part.c_str(), target) || !follow(target)) return Refusal::Unreadable;
                continue;
            } else {
                // Any type except a link is accepted here, even a folder; callers check for a
                // regular file.
                reached.exists_ = true;
                reached.st_ = st;
            }
            reached.folder_ = std::move(folder);
            reached.folderPath_ = at;
            reached.name_ = part;
            reached.folderStat_ = folderStat;
            return Refusal::None;
        }
        // Opening before looking ties the check to the very object walked into. O_PATH with
        // O_NOFOLLOW opens a link itself, and opens a FIFO or device without starting any I/O.
        UniqueFd next(openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next || fstat(next.Get(), &st) != 0) return Refusal::NoFolder;
        if (S_ISLNK(st.st_mode)) {
            std::string target;
            const Refusal why = ++links > kMaxLinks ? Refusal::TooManyLinks : CheckLink(st, folderStat);
            const bool read = why == Refusal::None && ReadLink(next.Get(), "", target);
            next.Reset();
            if (why != Refusal::None) return why;
            if (!read || !follow(target)) return Refusal::Unreadable;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return Refusal::NoFolder;
        folder = std::move(next);
        // The next link is judged against this status, so it must change together with `folder`.
        folderStat = st;
        at = part == ".." ? ParentOf(at) : Joined(at, part);
        // Only a path ending in ".." gets here; the status is kept so that Explain can say it is a
        // folder.
        if (todo.empty()) {
            reached.st_ = st;
            return Refusal::NotRegular;
        }
    }
    // An empty path names nothing.
    return Refusal::NoFolder;
}

// Compares identity, not content: a file edited in place still matches, one replaced by a rename
// does not. An entry that has appeared since, or an error other than ENOENT, gives false.
bool ReachedFile::Unchanged() const {
    struct stat now {};
    if (fstatat(folder_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return !exists_ && errno == ENOENT;
    return exists_ && now.st_dev == st_.st_dev && now.st_ino == st_.st_ino;
}

}  // namespace platform
