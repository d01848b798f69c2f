#include "file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::mutex afterOpenLock;
std::function<void()> afterOpen;

void RunActionAfterOpen() {
    std::function<void()> action;
    {
        const std::lock_guard hold(afterOpenLock);
        action.swap(afterOpen);
    }
    if (action) action();
}

}  // namespace

void RunAfterNextOpen(std::function<void()> action) {
    const std::lock_guard hold(afterOpenLock);
    afterOpen = std::move(action);
}

bool PathExists(const char* name) {
    if (name == nullptr) return false;
    // lstat: a dangling symbolic link still names something, as a directory
    // search would list it; opening it then fails.
    struct stat info {};
    return ::lstat(name, &info) == 0;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const char* name) {
    if (name == nullptr) return std::nullopt;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. Anything that is not a regular file is refused right after.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ReadOnlyFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    RunActionAfterOpen();
    return file;
}

bool ReadOnlyFile::Seek(std::uint64_t offset) {
    if (!fd_ || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return false;
    }
    return ::lseek(fd_.Get(), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool ReadOnlyFile::Read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!fd_) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    while (got < count) {
        // read() may deliver less than asked even before the end of the file.
        const std::size_t chunk = std::min<std::size_t>(count - got, 0x7ffff000);
        const ssize_t n = ::read(fd_.Get(), out + got, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t ReadOnlyFile::Size() const {
    struct stat info {};
    if (!fd_ || ::fstat(fd_.Get(), &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace platform
