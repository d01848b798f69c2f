/*
 * Checks against a real folder that replacing a file leaves the whole old text or the whole new
 * one, and that placing a new file never overwrites one already there. Each replacement row sets
 * up a folder, opens it, optionally spoils it, then does the write in a forked child whose exit
 * status carries the error back. The parent afterwards compares the target's text, its mode and
 * the folder's listing with the row. The placement rows run in the test process itself and compare
 * text and listing only.
 */
#include "durable_file.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;
constexpr char kName[] = "velmorin.INI";
constexpr char kOldText[] = "[S]\nK=old\n";
constexpr char kNewText[] = "[S]\nK=new, and longer than the old text\n";

// A file that cannot be opened gives nullopt, which keeps a missing target apart from an empty
// one.
std::optional<std::string> FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder that cannot be opened lists as empty instead of throwing, which the removed-folder row
// relies on.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) names.insert(entry.path().filename().string());
    return names;
}

// The write runs in a child, so that what a row changes of the process (the
// umask, a file size limit, the user) goes with it; its exit status is the result.
int InChild(const std::function<void()>& prepare, const std::function<int()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        // _exit skips the exit handlers and stdio flushing, so the child does not print output
        // buffered before the fork a second time. Only the low 8 bits of the result reach the
        // parent, enough for the small errno values expected here.
        _exit(write());
    }
    int status = 0;
    // A failed fork or a child killed by a signal gives -1, which matches no row's error.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

struct WriteCase {
    const char* name;
    bool oldFile;                          // the target exists, with kOldText, 0600
    std::function<void()> prepare;         // in the child, before the write
    std::function<mode_t()> mode;          // in the child: the mode asked for
    // Runs in the parent once the folder is open; an empty function is skipped.
    std::function<void(const std::string& folder)> spoil;  // before the write, on the folder
    int error;                             // ReplaceFileDurably's result
    const char* text;                      // the target's text after it; null: none
    mode_t resultMode;                     // when it has text
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

const WriteCase kWriteCases[] = {
    {"NewFileGetsTheWholeTextAndTheModeAsked", false, [] {}, [] { return mode_t{0640}; }, {}, 0, kNewText, 0640},
    {"OldFileIsReplacedWholeWithTheModeAsked", true, [] {}, [] { return mode_t{0644}; }, {}, 0, kNewText, 0644},
    {"NewFileModeIsWhatTheUmaskLeaves", false, [] { umask(027); }, [] { return platform::NewFileMode(); }, {}, 0,
     kNewText, 0640},
    {"NewFileModeLeavesTheUmaskAsItWas", false,
     [] { umask(077); },
     [] {
         (void)platform::NewFileMode();
         // Had the first call left the umask changed, this one would not give 0600, which is 0666
         // without the bits of 077.
         return platform::NewFileMode();
     },
     {}, 0, kNewText, 0600},
    {"FolderAnotherUserCannotWriteLeavesTheOldFile", true,
     [] {
         // The groups go first, because after the user changes the process may no longer change
         // them. Exit status 100 differs from EACCES, so a failed switch fails the row.
         if (setgroups(0, nullptr) != 0 || setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
             setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
             _exit(100);
     },
     [] { return mode_t{0644}; }, {}, EACCES, kOldText, 0600},
    {"RemovedFolderCannotBeWritten", false, [] {}, [] { return mode_t{0644}; },
     [](const std::string& folder) { fs::remove(folder); }, ENOENT, nullptr, 0},
    {"WriteThatFailsHalfWayLeavesTheOldFileWhole", true,
     [] {
         // Writes past a few bytes fail as on a full disk.
         std::signal(SIGXFSZ, SIG_IGN);
         // SIGXFSZ would kill the child by default; ignored, it lets the write fail with EFBIG.
         // The current limits are read first to keep the hard limit, as a soft limit above a hard
         // one is refused. At 8 bytes only the start of the 40-byte new text fits.
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 8;
         setrlimit(RLIMIT_FSIZE, &limit);
     },
     [] { return mode_t{0644}; }, {}, EFBIG, kOldText, 0600},
};

class DurableWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(DurableWrite, LeavesTheOldFileOrTheWholeNewOneAndNoTemporaryFile) {
    const WriteCase& c = GetParam();
    if (geteuid() != 0 && c.error == EACCES) GTEST_SKIP() << "needs root to become another user";
    bmptest::TempDir dir;
    const std::string folder = dir.Path("in");
    ASSERT_TRUE(fs::create_directory(folder));
    // Set explicitly because the umask may narrow a new folder's mode; the other user must be able
    // to search the folder but not write in it.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string target = folder + "/" + kName;
    if (c.oldFile) {
        std::ofstream(target, std::ios::binary) << kOldText;
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    // Opened before the spoiling, so the descriptor still refers to the folder after its removal
    // and the write itself meets ENOENT.
    const platform::UniqueFd at(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(at);
    if (c.spoil) c.spoil(folder);

    const int error =
        InChild(c.prepare, [&] { return platform::ReplaceFileDurably(at.Get(), kName, kNewText, c.mode()); });

    EXPECT_EQ(error, c.error) << "got " << std::strerror(error);
    EXPECT_EQ(FileText(target), c.text ? std::optional<std::string>(c.text) : std::nullopt);
    struct stat st {};
    if (c.text && stat(target.c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 07777, c.resultMode);
    }
    const std::set<std::string> left = c.text ? std::set<std::string>{kName} : std::set<std::string>{};
    EXPECT_EQ(Entries(folder), left) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, DurableWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A first file made from a copy never replaces one that appeared meanwhile.
struct PlaceCase {
    const char* name;
    bool somethingThere;
    bool placed;
    const char* text;  // the target's after it
};

std::ostream& operator<<(std::ostream& os, const PlaceCase& c) { return os << c.name; }

class PlaceAsNew : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceAsNew, TakesTheNameOnlyWhenItIsFree) {
    const PlaceCase& c = GetParam();
    bmptest::TempDir dir;
    const std::string folder = dir.Path("in");
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string target = folder + "/" + kName;
    const platform::UniqueFd at(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(at);
    {
        // The inner block destroys the temporary file object before the folder is listed below.
        platform::TempFile temp = platform::TempFile::Beside(at.Get(), kName);
        ASSERT_TRUE(temp);
        ASSERT_TRUE(temp.Fill(kNewText, 0600));
        ASSERT_TRUE(temp.Close());
        // Made only after the temporary file is complete, so the name is taken just before the
        // placing.
        if (c.somethingThere) std::ofstream(target, std::ios::binary) << kOldText;
        EXPECT_EQ(temp.PlaceAsNew(), c.placed);
    }
    EXPECT_EQ(FileText(target), std::optional<std::string>(c.text));
    EXPECT_EQ(Entries(folder), std::set<std::string>{kName}) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceAsNew,
                         ::testing::Values(PlaceCase{"FreeName", false, true, kNewText},
                                           PlaceCase{"FileMadeMeanwhile", true, false, kOldText}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
