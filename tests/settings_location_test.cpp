// Where the settings file is and where dial pictures are looked for.
#include "ClockSettings.h"
#include "SettingsLocation.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder tree of the test's own, which is also the current folder while
// the test runs: cwd/, settings/, prefix/bin/, prefix/share/velmorin/dials/.
class Places : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.Path("");
        for (const char* folder : {"cwd", "settings", "prefix/bin", "prefix/share/velmorin/dials"})
            fs::create_directories(root_ / folder);
        before_ = fs::current_path();
        fs::current_path(root_ / "cwd");
        exe_ = (root_ / "prefix/bin/velmorin").string();
        folders_ = DialFolders(exe_, (root_ / "settings/velmorin.INI").string());
    }
    void TearDown() override {
        fs::current_path(before_);
    }
    void Put(const fs::path& relative, const std::string& text = "BM") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    std::string At(const char* relative) const { return (root_ / relative).string(); }

    bmptest::TempDir dir_;
    fs::path root_, before_;
    std::string exe_;
    std::vector<std::string> folders_;
};

TEST_F(Places, DialFoldersAreBesideTheSettingsThenTheInstalledDials) {
    EXPECT_EQ(DialFolders("/usr/bin/velmorin", "/home/u/.config/velmorin/velmorin.INI"),
              (std::vector<std::string>{"/home/u/.config/velmorin", "/usr/share/velmorin/dials"}));
}

struct DialCase {
    const char* name;
    const char* setting;    // FILENAME
    const char* presentIn;  // where a file of that name is put: "", "cwd", "settings", "dials", "both"
    const char* opened;     // what is opened, relative to the tree; "=" for the setting unchanged
};

void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

class DialLookup : public Places, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialLookup, OpensTheFileTheOrderOfPlacesFinds) {
    const DialCase& c = GetParam();
    const std::string presentIn = c.presentIn;
    const fs::path name = c.setting;
    if (presentIn == "cwd") Put(fs::path("cwd") / name);
    if (presentIn == "settings" || presentIn == "both") Put(fs::path("settings") / name);
    if (presentIn == "dials" || presentIn == "both") Put(fs::path("prefix/share/velmorin/dials") / name);
    if (presentIn == "folder-in-cwd") {
        fs::create_directories(root_ / "cwd" / name);
        Put(fs::path("prefix/share/velmorin/dials") / name);
    }
    const std::string expected = std::string(c.opened) == "=" ? c.setting : At(c.opened);
    EXPECT_EQ(FindDial(c.setting, folders_), expected);
}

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
    const SettingsFile file = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "", .home = At("cwd")});
    EXPECT_EQ(file.path, exe_ + ".INI");
    EXPECT_EQ(file.seed, "");
}

// Root can write any folder, but a file without write permission stays
// read-only for the profile layer; the folder's own case is tested as an
// unprivileged user by the program's settings-file test.
TEST_F(Places, ReadOnlyFileBesideTheProgramGivesThePerUserFileSeededFromIt) {
    Put("prefix/bin/velmorin.INI", "[VELMORIN]\nMK_SIZE=7\n");
    fs::permissions(root_ / "prefix/bin/velmorin.INI", fs::perms::owner_read | fs::perms::group_read);
    const UserEnvironment home{.xdgConfigHome = "", .home = At("cwd")};
    const SettingsFile file = ChooseSettingsFile(exe_, "", home);
    EXPECT_EQ(file.path, At("cwd/.config/velmorin/velmorin.INI"));
    EXPECT_EQ(file.seed, exe_ + ".INI");
    EXPECT_EQ(SettingsFileToRead(file), file.seed) << "the per-user file does not exist yet";

    PrepareSettingsFileForWriting(file);
    std::ifstream copy(file.path);
    std::string first, second;
    std::getline(copy, first);
    std::getline(copy, second);
    EXPECT_EQ(second, "MK_SIZE=7") << "the per-user file starts as the administrator's";
    EXPECT_EQ(SettingsFileToRead(file), file.path);

    const SettingsFile xdg = ChooseSettingsFile(exe_, "", {.xdgConfigHome = At("settings"), .home = At("cwd")});
    EXPECT_EQ(xdg.path, At("settings/velmorin/velmorin.INI"));
    const SettingsFile relativeXdg = ChooseSettingsFile(exe_, "", {.xdgConfigHome = "conf", .home = At("cwd")});
    EXPECT_EQ(relativeXdg.path, At("cwd/.config/velmorin/velmorin.INI")) << "a relative XDG_CONFIG_HOME is ignored";
}

TEST_F(Places, ConfigOptionNamesTheFileMadeAbsolute) {
    const SettingsFile file = ChooseSettingsFile(exe_, "second.INI", {.xdgConfigHome = "", .home = At("cwd")});
    EXPECT_EQ(file.path, At("cwd/second.INI"));
    EXPECT_EQ(file.seed, "");
}

}  // namespace
