// Writing a whole file so that a crash or a full disk leaves the old file or
// the new one, never a mix: the text goes to a hidden temporary file beside
// the target, which is given its mode, synced and closed, then put in the
// target's place, and the folder is synced so that the new name lasts too.
// Which folder and name may be written is the caller's rule (see
// own_file.h for the user's own files); everything here works on an open
// folder, so nothing on the way is looked up twice.
#pragma once

#include "unique_fd.h"

#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// Writes all of `data`, through short writes and interrupted calls.
bool WriteAll(int fd, std::string_view data);

// 0666 less the umask: the mode open(2) gives a file it creates.
mode_t NewFileMode();

// Makes renames and links in the folder durable. The new file is already
// whole when this runs, so a folder that cannot be synced costs nothing but
// durability.
void SyncFolder(int folder);

// The temporary file; removed when it goes unless it was put in place.
class TempFile {
public:
    // Hidden, and bounded in length so that the name stays within NAME_MAX;
    // it never ends like the target (a ".desktop" entry is not one until
    // renamed). Created 0600, never through a link. Check with operator bool;
    // errno says why there is none.
    static TempFile Beside(int folder, const std::string& target);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { Remove(); }

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    const std::string& Name() const { return name_; }

    // Writes `text` and gives the file `mode`, then syncs it; errno on false.
    bool Fill(std::string_view text, mode_t mode);
    // Closes the file, which reports a write the file system put off; errno on false.
    bool Close() { return fd_.Close() == 0; }
    // Renames it over the target, whatever stands there; errno on false.
    bool ReplaceTarget();
    // Gives it the target's name only while nothing has it (another
    // writer's new file is never replaced); errno on false.
    bool PlaceAsNew();
    void Remove();

private:
    TempFile(int folder, std::string target) : folder_(folder), target_(std::move(target)) {}

    int folder_ = -1;
    std::string target_;
    std::string name_;  // empty once nothing of it is left to remove
    UniqueFd fd_;
};

// The whole sequence for a file that may replace whatever stands at `name`
// in `folder`: 0, or the errno of the step that failed, with the old file
// (if any) as it was and no temporary file left.
int ReplaceFileDurably(int folder, const std::string& name, std::string_view text, mode_t mode);

}  // namespace platform
