// File access in place of the system's file calls used by the BMP reader.
#pragma once

#include "unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// True when something (file, folder, anything) exists under the name.
bool PathExists(const char* name);

// A regular file opened for reading. Folders, devices, pipes and files that
// cannot be opened are refused. Closed when the object goes.
class ReadOnlyFile {
public:
    static std::optional<ReadOnlyFile> Open(const char* name);

    bool Seek(std::uint64_t offset);
    // Reads up to count bytes; got receives how many came. False when the
    // read call itself fails (an I/O error), not when the file ends early.
    bool Read(void* buffer, std::size_t count, std::size_t& got);
    std::uint64_t Size() const;

private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    UniqueFd fd_;
};

// For tests of a file swapped under its name: action runs once, right after
// the next Open has checked the file it opened and before it returns.
void RunAfterNextOpen(std::function<void()> action);

}  // namespace platform
