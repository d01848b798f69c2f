/*
 * Puts new text into a folder under a target name by way of a temporary file, with the steps
 * create, fill, close and rename, which ReplaceFileDurably runs in that order. Failures travel in
 * errno, so the clean-up takes care to keep it. A non-empty name_ marks a temporary file still to
 * be unlinked, and each step that gives the file its final name clears it.
 */
#include "durable_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kNameLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kNoiseLetters = 6;
// Cuts only the temporary name, which is then at most 1 + 200 + 1 + 6 = 208 bytes; the rename
// still uses the full target.
constexpr std::size_t kMaxTargetInName = 200;
constexpr int kNameAttempts = 100;

}  // namespace

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        // After a short write, say 4 of 10 bytes, the next pass sends the remaining 6.
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t NewFileMode() {
    // umask can only be read by setting it. Files are made on the main thread
    // alone, so no file is made with the mask cleared.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(int folder) {
    const UniqueFd fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)fsync(fd.Get());
}

TempFile TempFile::Beside(int folder, const std::string& target) {
    TempFile temp(folder, target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        unsigned char noise[kNoiseLetters];
        if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
            if (errno == 0) errno = EIO;
            return temp;
        }
        std::string name = "." + target.substr(0, kMaxTargetInName) + ".";
        // The array's size counts its closing NUL, so the divisor is 62; byte 255 gives index 7,
        // 'h'.
        for (unsigned char c : noise) name += kNameLetters[c % (sizeof kNameLetters - 1)];
        temp.fd_.Reset(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (temp.fd_) {
            temp.name_ = std::move(name);
            return temp;
        }
        // Only a name already taken is worth another draw; other errors end the search with errno
        // set.
        if (errno != EEXIST) return temp;
    }
    return temp;
}

TempFile::TempFile(TempFile&& other) noexcept
    : folder_(other.folder_),
      target_(std::move(other.target_)),
      name_(std::exchange(other.name_, {})),
      fd_(std::move(other.fd_)) {}

bool TempFile::Fill(std::string_view text, mode_t mode) {
    // The sync comes last so that it covers both the text and the mode.
    return WriteAll(fd_.Get(), text) && fchmod(fd_.Get(), mode) == 0 && fsync(fd_.Get()) == 0;
}

bool TempFile::ReplaceTarget() {
    if (renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0) return false;
    name_.clear();
    SyncFolder(folder_);
    return true;
}

bool TempFile::PlaceAsNew() {
    // A file system without hard links gets a rename that replaces nothing.
    if (linkat(folder_, name_.c_str(), folder_, target_.c_str(), 0) != 0) {
        // EEXIST means the target is taken, so the rename is not tried.
        if (errno == EEXIST ||
            renameat2(folder_, name_.c_str(), folder_, target_.c_str(), RENAME_NOREPLACE) != 0)
            return false;
        name_.clear();
    }
    // After a link the file has two names and this drops the temporary one; after the rename name_
    // is empty and only the descriptor is closed.
    Remove();
    SyncFolder(folder_);
    return true;
}

void TempFile::Remove() {
    const int error = errno;
    fd_.Reset();
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
    errno = error;  // what failed before, not the clean-up
}

int ReplaceFileDurably(int folder, const std::string& name, std::string_view text, mode_t mode) {
    TempFile temp = TempFile::Beside(folder, name);
    // The errno is copied into the result before temp's destructor runs.
    if (!temp || !temp.Fill(text, mode)) return errno;
    if (!temp.Close() || !temp.ReplaceTarget()) return errno;
    return 0;
}

}  // namespace platform
