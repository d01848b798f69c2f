// Where the settings file is and where dial pictures are looked for.
#include "ClockSettings.h"
#include "SettingsLocation.h"
#include "bmp_builder.h"
#include "inifile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder tree of the test's own, which is also the current folder while
// the test runs: cwd/, settings/, prefix/bin/, prefix/share/velmorin/dials/.
class Places : public ::testing::Test {
protected:
    // The tree must exist before the current folder can move into it. Nothing is created at exe_
    // itself: the code under test gets the program's path as text, so a plain name in prefix/bin
    // is enough.
    void SetUp() override {
        root_ = dir_.Path("");
        for (const char* folder : {"cwd", "settings", "prefix/bin", "prefix/share/velmorin/dials"})
            fs::create_directories(root_ / folder);
        // Read before the next line changes it, because TearDown goes back to it; otherwise later
        // tests would start inside this tree.
        before_ = fs::current_path();
        fs::current_path(root_ / "cwd");
        exe_ = (root_ / "prefix/bin/velmorin").string();
        // The order in folders_ is the search order: the folder of the settings path, then
        // share/velmorin/dials next to the program's bin folder. The settings path is only text
        // here, no such file is made.
        folders_ = DialFolders(exe_, (root_ / "settings/velmorin.INI").string());
    }
    // Leaves the tree first, then gives the owner back the write permission on prefix/bin that
    // PutReadOnlySeed took away. Without it an ordinary user could not delete what is inside. The
    // add option leaves the other permission bits as they are, so it also suits tests that never
    // closed the folder.
    void TearDown() override {
        fs::current_path(before_);
        fs::permissions(root_ / "prefix/bin", fs::perms::owner_all, fs::perm_options::add);
    }
    // Missing parent folders are made on the way, so "cwd/sub/x.bmp" works without preparation.
    // The stream is a temporary that closes at the end of its statement, so the text is in the
    // file when Put returns. The default text is no whole picture; the lookup tests only compare
    // paths.
    void Put(const fs::path& relative, const std::string& text = "BM") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    // The argument must be relative: joining an absolute path with operator/ would drop root_ and
    // point outside the tree.
    std::string At(const char* relative) const { return (root_ / relative).string(); }
    // An administrator's file beside the program, in a folder that not even
    // root may write: the per-user file is chosen, seeded from it.
    std::string PutReadOnlySeed(mode_t mode = 0444) {
        // The file comes first and the folder is closed last, since an ordinary user could not
        // create a file in a folder of mode 0555. The file's mode is set explicitly, so the umask
        // has no part in it.
        Put("prefix/bin/velmorin.INI", kSeedText);
        fs::permissions(root_ / "prefix/bin/velmorin.INI", static_cast<fs::perms>(mode));
        fs::permissions(root_ / "prefix/bin", static_cast<fs::perms>(0555));
        return exe_ + ".INI";
    }

    // Holds a comment, a key of the clock's own section and a section foreign to the clock, so a
    // test can tell an exact copy from one rebuilt out of known keys. FORM_LEFT and FORM_TOP are
    // missing, so finding them later proves that a save wrote them.
    static constexpr const char* kSeedText = "; site defaults\n[VELMORIN]\nMK_SIZE=7\n[Site]\nkeep=1\n";

    bmptest::TempDir dir_;
    fs::path root_, before_;
    std::string exe_;
    std::vector<std::string> folders_;
};

TEST_F(Places, DialFoldersAreBesideTheSettingsThenTheInstalledDials) {
    // Both results are worked out from the text of the two paths: /usr/bin/velmorin leads to
    // /usr/share/velmorin/dials, the share folder beside bin.
    EXPECT_EQ(DialFolders("/usr/bin/velmorin", "/home/u/.config/velmorin/velmorin.INI"),
              (std::vector<std::string>{"/home/u/.config/velmorin", "/usr/share/velmorin/dials"}));
}

struct DialCase {
    const char* name;
    const char* setting;    // FILENAME
    const char* presentIn;  // where a file of that name is put: "", "cwd", "settings", "dials", "both"
    const char* opened;     // what is opened, relative to the tree; "=" for the setting unchanged
};

// GoogleTest finds this function through the parameter's type and prints the case name with a
// failure instead of the raw bytes of the struct.
void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

// Joins the folder tree with one table row: SetUp builds a fresh tree for each row, so a file put
// for one case cannot be found by the next.
class DialLookup : public Places, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialLookup, OpensTheFileTheOrderOfPlacesFinds) {
    const DialCase& c = GetParam();
    // Copied into a string so that the comparisons below compare text; two const char pointers
    // would compare addresses.
    const std::string presentIn = c.presentIn;
    const fs::path name = c.setting;
    if (presentIn == "cwd") Put(fs::path("cwd") / name);
    if (presentIn == "settings" || presentIn == "both") Put(fs::path("settings") / name);
    if (presentIn == "dials" || presentIn == "both") Put(fs::path("prefix/share/velmorin/dials") / name);
    // One more value of presentIn: a folder with the picture's name stands in the current folder
    // and the real file in the dials folder. The lookup must pass over the folder, although
    // something of that name exists there.
    if (presentIn == "folder-in-cwd") {
        fs::create_directories(root_ / "cwd" / name);
        Put(fs::path("prefix/share/velmorin/dials") / name);
    }
    // "=" expects the setting back character for character, not made absolute. For "round.bmp"
    // present in both places the expected path is settings/round.bmp under the tree, as that
    // folder is first in folders_.
    const std::string expected = std::string(c.opened) == "=" ? c.setting : At(c.opened);
    EXPECT_EQ(FindDial(c.setting, folders_), expected);
}

// The last argument takes the test name from the row, so row names must be unique and hold only
// letters and digits, or GoogleTest refuses them. The absolute row uses a path outside the tree
// with a file name other rows do find, but puts no file anywhere.
INSTANTIATE_TEST_SUITE_P(
    Settings, DialLookup,
    ::testing::Values(DialCase{"RelativeNameInTheCurrentFolderIsUsedAsIs", "DEFAULT.BMP", "cwd", "="},
                      DialCase{"RelativeNameFoundBesideTheSettings", "DEFAULT.BMP", "settings", "settings/DEFAULT.BMP"},
                      DialCase{"RelativeNameFoundOnlyInTheDialsFolder", "DEFAULT.BMP", "dials",
                               "prefix/share/velmorin/dials/DEFAULT.BMP"},
                      DialCase{"SettingsFolderComesBeforeTheDials", "round.bmp", "both", "settings/round.bmp"},
                      DialCase{"SubfolderNamesAreLookedForToo", "sub/x.bmp", "dials", "prefix/share/velmorin/dials/sub/x.bmp"},
                      DialCase{"AFolderOfThatNameIsNoPicture", "DEFAULT.BMP", "folder-in-cwd",
                               "prefix/share/velmorin/dials/DEFAULT.BMP"},
                      DialCase{"NameFoundNowhereIsUsedAsIs", "missing.bmp", "", "="},
                      DialCase{"EmptyNameStaysEmpty", "", "", "="},
                      DialCase{"AbsoluteNameIsNeverLookedFor", "/nonexistent/DEFAULT.BMP", "", "="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Places, WritableFolderKeepsTheFileBesideTheProgram) {
    // A usable home is offered on purpose: it must not be taken while the program's own folder can
    // be written. The empty seed says there is nothing to copy from.
    const SettingsFile file = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "", .home = At("cwd")});
    EXPECT_EQ(file.path, exe_ + ".INI");
    EXPECT_EQ(file.seed, "");
}

// Root can write any folder, but a file without write permission stays
// read-only for the profile layer; the folder's own case is tested as an
// unprivileged user by the program's settings-file test.
TEST_F(Places, ReadOnlyFileBesideTheProgramGivesThePerUserFileSeededFromIt) {
    Put("prefix/bin/velmorin.INI", "[VELMORIN]\nMK_SIZE=7\n");
    // Without an option this call replaces the whole mode, giving 0440, so the owner loses write
    // permission too.
    fs::permissions(root_ / "prefix/bin/velmorin.INI", fs::perms::owner_read | fs::perms::group_read);
    const UserEnvironment home{.xdgConfigHome = "", .home = At("cwd")};
    const SettingsFile file = ChooseSettingsFile(exe_, "", home);
    EXPECT_EQ(file.path, At("cwd/.config/velmorin/velmorin.INI"));
    EXPECT_EQ(file.seed, exe_ + ".INI");
    // The choice of path and the choice of what to read are separate: file.path is where a save
    // will go, while reading falls back to the seed until that file exists.
    EXPECT_EQ(SettingsFileToRead(file), file.seed) << "the per-user file does not exist yet";

    // Copies the seed to file.path and makes the folders on the way. From then on
    // SettingsFileToRead must answer with the per-user file, as the last check of this part shows.
    PrepareSettingsFileForWriting(file);
    std::ifstream copy(file.path);
    std::string first, second;
    std::getline(copy, first);
    // The first line is the section header, so the key to compare is on the second.
    std::getline(copy, second);
    EXPECT_EQ(second, "MK_SIZE=7") << "the per-user file starts as the administrator's";
    EXPECT_EQ(SettingsFileToRead(file), file.path);

    // An absolute XDG folder goes before the home folder, and velmorin/velmorin.INI is added below
    // it without the .config step that the home folder needs.
    const SettingsFile xdg = ChooseSettingsFile(exe_, "", {.xdgConfigHome = At("settings"), .home = At("cwd")});
    EXPECT_EQ(xdg.path, At("settings/velmorin/velmorin.INI"));
    const SettingsFile relativeXdg = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "conf", .home = At("cwd")});
    EXPECT_EQ(relativeXdg.path, At("cwd/.config/velmorin/velmorin.INI")) << "a relative XDG_CONFIG_HOME is ignored";
}

// An absent file gives nullopt and an empty one gives "", so a file that was never made cannot
// pass for an empty one.
std::optional<std::string> FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The mask drops the file type bits that st_mode also carries, leaving numbers such as 0644. A
// failed stat gives 0, which equals none of the modes expected in these tests, so a missing file
// fails the comparison.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Saves two keys as the clock does at exit; the write error's text, or "".
std::string SaveSettings(const SettingsFile& file) {
    // Preparing the file stands inside the try as well, so an error from making folders or copying
    // the seed comes back as text just like one from the write. An exception of another type is
    // not caught and fails the test.
    try {
        PrepareSettingsFileForWriting(file);
        platform::TIniFile ini(file.path);
        ini.WriteInteger("VELMORIN", "FORM_LEFT", 5);
        ini.WriteInteger("VELMORIN", "FORM_TOP", 6);
        // Called before "" is returned, so that an empty result means the update of the file went
        // through without an error.
        ini.UpdateFile();
        return "";
    } catch (const platform::EIniFileException& error) {
        return error.what();
    }
}

// The umask belongs to the whole process, so it is put back by the destructor, which also runs
// when a failed ASSERT leaves the test early.
class ScopedUmask {
public:
    // umask can only be read by setting it: the call installs the new mask and returns the one to
    // restore.
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

private:
    mode_t old_;
};

struct SeedModeCase {
    const char* name;
    mode_t mode;
};

void PrintTo(const SeedModeCase& c, std::ostream* os) { *os << c.name; }

class SeedMode : public Places, public ::testing::WithParamInterface<SeedModeCase> {};

// The copy is the user's own new file: neither read-only for good nor open to
// every user because the administrator's file is.
TEST_P(SeedMode, PerUserCopyIsANewFileThatTheNextSaveWrites) {
    const std::string seed = PutReadOnlySeed(GetParam().mode);
    // Fixed so that the expected mode does not depend on the shell running the tests: 0666 with
    // the bits of 022 taken out is 0644.
    const ScopedUmask mask(022);
    const SettingsFile file = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "", .home = At("cwd")});
    // An ASSERT, because without this seed nothing is copied and the checks below would say
    // nothing about the copy.
    ASSERT_EQ(file.seed, seed);
    PrepareSettingsFileForWriting(file);
    EXPECT_EQ(FileText(file.path), kSeedText) << "the copy holds the administrator's text";
    EXPECT_EQ(ModeOf(file.path), 0644u) << "0666 less the umask, as any new file";
    EXPECT_EQ(SaveSettings(file), "");
    // The 6 comes from SaveSettings and the next line's keep=1 from the seed: the save must add
    // its keys to the copied text and not write a file of its own keys alone.
    EXPECT_EQ(platform::ReadProfileString(file.path, "VELMORIN", "FORM_TOP", ""), "6");
    EXPECT_EQ(platform::ReadProfileString(file.path, "Site", "keep", ""), "1");
    // The administrator's file must come out with the same text and mode, so neither preparing nor
    // saving may touch it.
    EXPECT_EQ(FileText(seed), kSeedText);
    EXPECT_EQ(ModeOf(seed), GetParam().mode);
}

// Each mode would show up if it were carried over to the copy: 0444, 0440 and 0466 would leave the
// user a file the next save cannot write, and 0666 would let every user write it.
INSTANTIATE_TEST_SUITE_P(Settings, SeedMode,
                         ::testing::Values(SeedModeCase{"ReadOnlyForAll", 0444}, SeedModeCase{"ReadOnlyForGroup", 0440},
                                           SeedModeCase{"WritableByAll", 0666},
                                           SeedModeCase{"WritableByAllReadOnlyForOwner", 0466}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoHomeCase {
    const char* name;
    const char* home;
};

void PrintTo(const NoHomeCase& c, std::ostream* os) { *os << c.name; }

class NoHome : public Places, public ::testing::WithParamInterface<NoHomeCase> {};

// Never a file relative to the folder the clock was started in: the save says
// it cannot write the per-user file, and the administrator's file is read.
TEST_P(NoHome, NoPerUserFileAndTheSaveReportsTheWriteError) {
    const std::string seed = PutReadOnlySeed();
    const SettingsFile file = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "", .home = GetParam().home});
    // An empty path stands for "no per-user file"; the seed is still what gets read.
    EXPECT_EQ(file.path, "");
    EXPECT_EQ(SettingsFileToRead(file), seed);
    // With no path to name, the message shows the usual place in its ~ form. The Japanese text
    // says that the file cannot be written.
    EXPECT_EQ(SaveSettings(file), "~/.config/velmorin/velmorin.INI に書き込めません");
    // SetUp leaves cwd empty, so anything found here came from the save. With the home
    // "relative/home" a careless join would have made cwd/relative/home/.config.
    EXPECT_TRUE(fs::is_empty(root_ / "cwd")) << "made files relative to the current folder";
    EXPECT_EQ(ChooseSettingsFile(exe_, "", {.xdgConfigHome = At("settings"), .home = GetParam().home}).path,
              At("settings/velmorin/velmorin.INI"))
        << "an absolute XDG_CONFIG_HOME needs no home folder";
}

INSTANTIATE_TEST_SUITE_P(Settings, NoHome,
                         ::testing::Values(NoHomeCase{"EmptyHome", ""}, NoHomeCase{"RelativeHome", "relative/home"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One starting state of the user's folders and what a save must do to it. All paths are relative
// to the tree and go through At before use.
struct FolderCase {
    const char* name;
    const char* xdgConfigHome;  // relative to the tree; "" for unset
    const char* home;
    const char* existing;  // a folder there before, 0755; "" for none
    std::vector<const char*> madePrivate;
    const char* neverMade;  // "" for none
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class PerUserFolders : public Places, public ::testing::WithParamInterface<FolderCase> {};

// The XDG rules ask for 0700; a home folder that does not exist is not the
// clock's to make.
TEST_P(PerUserFolders, MissingConfigurationFoldersAreMadePrivate) {
    const FolderCase& c = GetParam();
    PutReadOnlySeed();
    // With this mask a folder made with ordinary permissions would be 0755, so a mode of 0700
    // below shows that private folders were asked for explicitly.
    const ScopedUmask mask(022);
    // Tests the first character, so "" means that nothing is made beforehand. The mode is then set
    // by hand, which keeps the later comparison with 0755 independent of how the folder was
    // created.
    if (*c.existing) {
        fs::create_directories(At(c.existing));
        fs::permissions(At(c.existing), static_cast<fs::perms>(0755));
    }
    // The empty value must stay empty: At("") would give the tree's root, an absolute path that
    // counts as a configured XDG folder.
    const std::string xdg = *c.xdgConfigHome ? At(c.xdgConfigHome) : "";
    const SettingsFile file = ChooseSettingsFile(exe_, "", {.xdgConfigHome = xdg, .home = At(c.home)});
    const std::string error = SaveSettings(file);
    for (const char* folder : c.madePrivate) {
        EXPECT_TRUE(fs::is_directory(At(folder))) << folder;
        EXPECT_EQ(ModeOf(At(folder)), 0700u) << folder;
    }
    if (*c.existing) {
        EXPECT_EQ(ModeOf(At(c.existing)), 0755u) << "a folder of the user's keeps its mode";
    }
    // A row names a folder here when the save is meant to fail. With the home "gone" that folder
    // must not appear, and the error names the full per-user path, unlike the ~ form used when
    // there is no home at all.
    if (*c.neverMade) {
        EXPECT_FALSE(fs::exists(At(c.neverMade))) << c.neverMade;
        EXPECT_EQ(error, file.path + " に書き込めません");
    } else {
        EXPECT_EQ(error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PerUserFolders,
    ::testing::Values(FolderCase{"DotConfigInTheHomeFolder", "", "cwd", "", {"cwd/.config", "cwd/.config/velmorin"}, ""},
                      FolderCase{"XdgConfigHome", "settings/conf", "cwd", "",
                                 {"settings/conf", "settings/conf/velmorin"}, ""},
                      FolderCase{"OnlyTheVelmorinFolderMissing", "", "cwd", "cwd/.config", {"cwd/.config/velmorin"}, ""},
                      FolderCase{"MissingHomeFolder", "", "gone", "", {}, "gone"}),
    [](const auto& info) { return std::string(info.param.name); });

// A typo must not make folders: the missing folder gets the error of any
// file that cannot be written.
TEST_F(Places, ConfigFileInAMissingFolderMakesNoFolderAndCannotBeSaved) {
    // The home is usable and the relative name is resolved against cwd, so the failure can only
    // come from the missing folder and the save must not turn to the per-user file.
    const SettingsFile file = ChooseSettingsFile(exe_, "typo/deeper/mine.INI", {.xdgConfigHome = "", .home = At("cwd")});
    EXPECT_EQ(SaveSettings(file), At("cwd/typo/deeper/mine.INI") + " に書き込めません");
    EXPECT_FALSE(fs::exists(At("cwd/typo")));
}

// Puts a variable back as it was at construction, telling unset from empty: an empty optional
// leads to unsetenv, an empty string to setenv with "". The name is kept as a pointer, so it must
// outlive the object; a string literal does.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(const char* name) : name_(name) {
        // Copied at once, because the text getenv points to may change with the next setenv or
        // unsetenv.
        if (const char* value = std::getenv(name)) old_ = value;
    }
    ~ScopedEnvironmentVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The lock, the socket and the autostart entry are named by this hash: a
// clock of another version must find the same names for the same file.
TEST(SettingsPathHash, IsFnv1aOf64BitsSoNamesStayTheSameAcrossVersions) {
    // The hashes are written out and not computed, so a change of constants, width or byte
    // handling fails here even if the function still agrees with itself. The empty path gives the
    // starting value, with no byte mixed in.
    const struct {
        std::string path;
        std::uint64_t hash;
    } rows[] = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
        {"/home/user/.config/velmorin/velmorin.INI", 0x02cf6221275f38f8ULL},
    };
    for (const auto& row : rows) EXPECT_EQ(SettingsPathHash(row.path), row.hash) << '"' << row.path << '"';
}

TEST(UserEnvironment, HomeComesFromThePasswordDatabaseWhenHomeIsUnsetOrEmpty) {
    const passwd* entry = getpwuid(getuid());
    // A user id may lack an entry in the password database, as in some containers; then there is
    // no value to compare with and the test is skipped.
    if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "this user has no home folder on record";
    // Must come before the first unsetenv, since its constructor records the value to restore.
    const ScopedEnvironmentVariable home("HOME");
    unsetenv("HOME");
    EXPECT_EQ(UserEnvironment::FromProcess().home, entry->pw_dir) << "HOME unset";
    setenv("HOME", "", 1);
    EXPECT_EQ(UserEnvironment::FromProcess().home, entry->pw_dir) << "HOME empty";
    setenv("HOME", "/somewhere/else", 1);
    EXPECT_EQ(UserEnvironment::FromProcess().home, "/somewhere/else") << "HOME set wins";
}

// Root can write the system's bin folders; an installed program must still
// write only the per-user file (and read the file beside it as the seed).
TEST_F(Places, ProgramInASystemBinFolderNeverWritesBesideItself) {
    for (const char* exe : {"/usr/bin/velmorin", "/usr/local/bin/velmorin", "/bin/velmorin"}) {
        // The list of install folders is left out, so the built-in one applies. Nothing is saved
        // in this test; only the chosen path is checked, and the real bin folders are not written.
        const SettingsFile file = ChooseSettingsFile(exe, "", {.xdgConfigHome = "", .home = At("cwd")});
        EXPECT_EQ(file.path, At("cwd/.config/velmorin/velmorin.INI")) << exe;
    }
}

TEST_F(Places, ProgramInTheInstallFolderReadsTheFileBesideItAsTheSeed) {
    Put("prefix/bin/velmorin.INI", kSeedText);
    // A second name for the same folder. The program's path says prefix/bin, so a match with
    // bin-link needs the folders to be compared after links are resolved, not as text.
    fs::create_directory_symlink(root_ / "prefix/bin", root_ / "bin-link");
    const UserEnvironment home{.xdgConfigHome = "", .home = At("cwd")};
    for (const std::string& installed : {At("prefix/bin"), At("bin-link"), At("prefix/bin/")}) {
        // prefix/bin can be written here, so the per-user path can only come from the list of
        // install folders. The missing folder at the head of the list must not end the search.
        const SettingsFile file = ChooseSettingsFile(exe_, "", home, {"/nonexistent", installed});
        EXPECT_EQ(file.path, At("cwd/.config/velmorin/velmorin.INI")) << installed;
        EXPECT_EQ(file.seed, exe_ + ".INI") << installed;
    }
    // The program is unchanged and only the list differs, so being in a listed folder is what
    // decides.
    const SettingsFile portable = ChooseSettingsFile(exe_, "", home, {At("settings")});
    EXPECT_EQ(portable.path, exe_ + ".INI") << "a program anywhere else writes beside itself";
}

TEST_F(Places, ConfigOptionNamesTheFileMadeAbsolute) {
    const SettingsFile file = ChooseSettingsFile(exe_, "second.INI", {.xdgConfigHome = "", .home = At("cwd")});
    // The name is joined to the current folder, cwd, and not to the program's or the settings
    // folder. The file need not exist, and the empty seed shows that none is offered for a file
    // the user named.
    EXPECT_EQ(file.path, At("cwd/second.INI"));
    EXPECT_EQ(file.seed, "");
}

}  // namespace
