// The clock's settings: colour table, defaults, the keys of the INI file as
// the clock reads and writes them, and the INI file's path.
#include "ClockSettings.h"
#include "inifile.h"
#include "profile.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::TIniFile;

namespace {

// ---------------------------------------------------------------- colour table

struct ColorRow {
    // Repeats the row's position, so that it can serve as the index into ColorTable and as part of
    // the test's name.
    int index;
    const char* name;
    // Laid out as 0x00BBGGRR: 0x00FF0000 is blue and 0x000000FF is red.
    std::uint32_t value;
};

std::ostream& operator<<(std::ostream& os, const ColorRow& r) { return os << "row " << r.index; }

// The INI file stores the row number and not the colour, so the order of rows must not change.
// Rows 3 and 5 share one value, as do 8 and 14; they differ only in name and both must stay, or
// later rows would move up.
const ColorRow kColorRows[] = {
    {0, "空色", 0x00FFFF00},        {1, "黒色", 0x00000000},   {2, "青色", 0x00FF0000},
    {3, "灰色（暗）", 0x00808080},  {4, "赤紫色", 0x00FF00FF}, {5, "灰色", 0x00808080},
    {6, "緑色", 0x00008000},        {7, "濃緑色", 0x0000FF00}, {8, "灰色（明）", 0x00C0C0C0},
    {9, "栗色", 0x00000080},        {10, "濃紺色", 0x00800000}, {11, "黄緑色", 0x00008080},
    {12, "紫色", 0x00800080},       {13, "赤色", 0x000000FF},  {14, "銀色", 0x00C0C0C0},
    {15, "暗青緑色", 0x00808000},   {16, "白色", 0x00FFFFFF},  {17, "黄色", 0x0000FFFF},
};

class ColorTableRow : public ::testing::TestWithParam<ColorRow> {};

TEST_P(ColorTableRow, HasItsNameAndBgrValue) {
    const ColorRow& r = GetParam();
    EXPECT_EQ(ColorTable[r.index].name, r.name);
    EXPECT_EQ(ColorTable[r.index].value, r.value);
}

// Test names come from the row number because the Japanese names could not be used: GoogleTest
// accepts only ASCII letters, digits and the underscore.
INSTANTIATE_TEST_SUITE_P(Rows, ColorTableRow, ::testing::ValuesIn(kColorRows),
                         [](const auto& info) { return "Row" + std::to_string(info.param.index); });

TEST(ColorTable, HoldsEighteenRowsInTheBlueGreenRedLayout) {
    // Checked by the compiler. Together with the eighteen rows above this means that a row added
    // to the table must be added to the test as well.
    static_assert(ColorTable.size() == 18);
    // Red is the low byte: the default second hand (row 13) must be red, not blue.
    EXPECT_EQ(ColorTable[13].value & 0xFF, 0xFFu);
    // Shifting by 16 leaves blue alone only because the top byte is zero, which the loop below
    // checks for each row: 0x00FF0000 becomes 0xFF.
    EXPECT_EQ(ColorTable[2].value >> 16, 0xFFu);
    for (const ColorEntry& row : ColorTable) EXPECT_EQ(row.value >> 24, 0u) << row.name;
}

// ---------------------------------------------------------------- defaults

TEST(ClockSettingsDefaults, AreThoseOfAFirstStart) {
    // The expected values are written as numbers, so that changing a default fails here instead of
    // moving both sides together. The colours are rows of ColorTable: 1 is black, 13 red and 16
    // white.
    const ClockSettings s = ClockSettings::Defaults();
    EXPECT_EQ(s.FileName, "DEFAULT.BMP");
    EXPECT_TRUE(s.TRNS);
    EXPECT_EQ(s.P0X, 0);
    EXPECT_EQ(s.P0Y, 0);
    EXPECT_EQ(s.H_COLOR, 1);
    EXPECT_EQ(s.H_LENGTH, 50);
    EXPECT_EQ(s.M_COLOR, 1);
    EXPECT_EQ(s.M_LENGTH, 70);
    EXPECT_EQ(s.S_COLOR, 13);
    EXPECT_EQ(s.S_LENGTH, 70);
    EXPECT_EQ(s.MK_COLOR, 16);
    EXPECT_EQ(s.MK_LENGTH, 70);
    EXPECT_EQ(s.MK_SIZE, 2);

    const WindowSettings w = WindowSettings::Defaults();
    EXPECT_EQ(w.Left, 0);
    EXPECT_EQ(w.Top, 0);
    EXPECT_TRUE(w.CanMove);
    EXPECT_EQ(w.Place, kPlaceBottom);
    // The number itself is pinned because it is what stands in the file, as PLACE=2; another value
    // for the constant would change the meaning of files already saved.
    EXPECT_EQ(kPlaceBottom, 2);
}

// The face falls back to these when a stored colour is outside the table.
TEST(ClockSettingsDefaults, DefaultOfAFieldIsItsFirstStartValue) {
    const ClockSettings s = ClockSettings::Defaults();
    const WindowSettings w = WindowSettings::Defaults();
    // Shows that DefaultOf can be evaluated at compile time. The checks that follow hold its
    // answers against Defaults(), so the two ways to ask for a default cannot drift apart.
    static_assert(DefaultOf(&ClockSettings::S_COLOR) == 13);
    EXPECT_EQ(DefaultOf(&ClockSettings::H_COLOR), s.H_COLOR);
    EXPECT_EQ(DefaultOf(&ClockSettings::M_COLOR), s.M_COLOR);
    EXPECT_EQ(DefaultOf(&ClockSettings::S_COLOR), s.S_COLOR);
    EXPECT_EQ(DefaultOf(&ClockSettings::MK_COLOR), s.MK_COLOR);
    EXPECT_EQ(DefaultOf(&ClockSettings::TRNS), s.TRNS);
    EXPECT_EQ(DefaultOf(&WindowSettings::Place), w.Place);
    EXPECT_EQ(DefaultOf(&WindowSettings::CanMove), w.CanMove);
}

TEST(ClockSettingsDefaults, ValueInitialisedHoldsNothing) {
    // Empty braces are not the defaults: S_COLOR is 0 here but 13 on a first start. The fixture's
    // Load relies on the difference, beginning with a blank object so that a default found
    // afterwards must have been set by ReadSettings.
    const ClockSettings z{};
    EXPECT_EQ(z.FileName, "");
    EXPECT_FALSE(z.TRNS);
    for (int v : {z.P0X, z.P0Y, z.H_COLOR, z.H_LENGTH, z.M_COLOR, z.M_LENGTH, z.S_COLOR, z.S_LENGTH,
                  z.MK_COLOR, z.MK_LENGTH, z.MK_SIZE}) {
        EXPECT_EQ(v, 0);
    }
}

// ---------------------------------------------------------------- the INI file

std::string FileBytes(const std::string& path) {
    // Read as bytes with no change to line ends, which the test with CRLF lines depends on. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Replaces the old content completely. The stream closes on return, so a Load right after it sees
// all the bytes.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives each test a file name in a folder of its own, with no file there yet. Load and Save each
// open a TIniFile of their own, so values pass from one to the other only through the file on
// disk.
class SettingsFile : public ::testing::Test {
protected:
    void Load() {
        // Both structs are cleared first, so nothing left over from an earlier Load or from the
        // test can hide a key that ReadSettings failed to set.
        settings_ = ClockSettings{};
        window_ = {};
        TIniFile ini(ini_);
        ReadSettings(ini, settings_, window_);
    }
    void Save() {
        TIniFile ini(ini_);
        WriteSettings(ini, settings_, window_);
    }

    // The hook is set for the whole program and the one used below refers to a local variable of
    // its test. It has to be gone before another test saves.
    void TearDown() override { platform::SetSaveHook(nullptr); }

    bmptest::TempDir dir_;
    // Built from dir_, so dir_ must stay declared above it: members are initialised in the order
    // of declaration.
    std::string ini_ = dir_.Path("velmorin.INI");
    ClockSettings settings_;
    WindowSettings window_;
};

// The exact bytes of a first save: seventeen keys in their fixed order. SCALE, OPACITY, SMOOTH,
// TIMEZONE and SWEEP are missing because they stand at their defaults and were not in a file
// before.
const char kDefaultFile[] =
    "[VELMORIN]\n"
    "FILENAME=DEFAULT.BMP\n"
    "TRNS=1\n"
    "P0X=0\n"
    "P0Y=0\n"
    "H_COLOR=1\n"
    "H_LENGTH=50\n"
    "M_COLOR=1\n"
    "M_LENGTH=70\n"
    "S_COLOR=13\n"
    "S_LENGTH=70\n"
    "MK_COLOR=16\n"
    "MK_LENGTH=70\n"
    "MK_SIZE=2\n"
    "FORM_LEFT=0\n"
    "FORM_TOP=0\n"
    "MOVE=1\n"
    "PLACE=2\n";

TEST_F(SettingsFile, FirstStartReadsDefaultsAndWritesTheCompleteFile) {
    Load();
    EXPECT_EQ(settings_, ClockSettings::Defaults());
    EXPECT_EQ(window_, WindowSettings::Defaults());
    // Load opened a TIniFile on a missing file, and that alone must not leave an empty one behind.
    EXPECT_FALSE(fs::exists(ini_)) << "reading must not create the file";
    Save();
    // Compared as one string, so order, spelling and line ends count as well as the values.
    EXPECT_EQ(FileBytes(ini_), kDefaultFile);
}

// Written key by key, the file is still replaced only once, with every key.
TEST_F(SettingsFile, SavingReplacesTheFileOnceWithALinePerKey) {
    // Away from their defaults, the keys that a file gets only once set are written too.
    window_ = {.Scale = 150, .Opacity = 80, .Smooth = true, .TimeZone = "Asia/Tokyo", .Sweep = true};
    int replacements = 0;
    // The hook is called at several steps of a save; only BeforeRename is counted, as it marks one
    // replacement of the file. Writing the file anew for each key would give a count far above 1.
    platform::SetSaveHook([&](platform::SaveStep step, const std::string&) {
        replacements += step == platform::SaveStep::BeforeRename;
    });
    Save();
    EXPECT_EQ(replacements, 1);
    const std::string file = FileBytes(ini_);
    // One line per row of kSettingRows and one for the section header. ssize gives a signed
    // number, which matches the signed result of std::count.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), std::ssize(kSettingRows) + 1) << file;
    // The line break before the key and the = after it make sure that a whole key at the start of
    // a line is found, not the tail of a longer one.
    for (const SettingRow& row : kSettingRows)
        EXPECT_NE(file.find("\n" + std::string(row.key) + "="), std::string::npos) << row.key << " missing:\n" << file;
}

TEST_F(SettingsFile, EverySettingRoundTrips) {
    // Values stand in the order of the members, beginning with FileName, TRNS, P0X and P0Y. Each
    // differs from its default, since a key lost on the way would be read back as the default and
    // go unnoticed. The name has non-ASCII letters and a space, which must survive as they are.
    settings_ = {"/home/ユーザー/時計 1.bmp", false, -30, 40, 17, 100, 0, 10, 5, 0, 3, 90, 7};
    window_ = {-1200, 3000, false, 1, 250, 40, true, "America/Argentina/Buenos_Aires", true};
    // Copies are needed because Load overwrites both members with what the file says.
    const ClockSettings wroteSettings = settings_;
    const WindowSettings wroteWindow = window_;
    Save();
    Load();
    EXPECT_EQ(settings_, wroteSettings);
    EXPECT_EQ(window_, wroteWindow);
}

TEST_F(SettingsFile, KeysOfTheSectionAreFoundWhateverTheirCase) {
    PutFile(ini_, "[velmorin]\nfilename=x.bmp\nmk_size=9\n");
    Load();
    EXPECT_EQ(settings_.FileName, "x.bmp");
    EXPECT_EQ(settings_.MK_SIZE, 9);
}

// One hand-edited line each; every other setting keeps its default.
struct EdgeCase {
    const char* name;
    const char* line;
    // Picks the field to check from whichever struct holds it and turns it into an int, so one
    // table can cover numbers and flags of both.
    std::function<int(const ClockSettings&, const WindowSettings&)> get;
    int expected;
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c) { return os << c.name; }

// The rows cover three rules. Text that is not a number, or nothing after the =, gives the
// default: S_COLOR= gives 13. For a flag 0 is false and another number true: MOVE=2 gives 1. A
// number outside the useful range is kept: SCALE=9000 stays 9000. Hexadecimal is read too, so 0x14
// gives 20.
const EdgeCase kEdgeCases[] = {
    {"PlaceSevenReadAsSeven", "PLACE=7", [](auto&, auto& w) { return w.Place; }, 7},
    {"TrnsYesGivesDefaultTrue", "TRNS=yes", [](auto& s, auto&) { return int(s.TRNS); }, 1},
    {"TrnsZeroGivesFalse", "TRNS=0", [](auto& s, auto&) { return int(s.TRNS); }, 0},
    {"MoveTwoGivesTrue", "MOVE=2", [](auto&, auto& w) { return int(w.CanMove); }, 1},
    {"MoveZeroGivesFalse", "MOVE=0", [](auto&, auto& w) { return int(w.CanMove); }, 0},
    {"P0xHexGivesTwenty", "P0X=0x14", [](auto& s, auto&) { return s.P0X; }, 20},
    {"P0xWordGivesZero", "P0X=abc", [](auto& s, auto&) { return s.P0X; }, 0},
    {"P0xEmptyGivesZero", "P0X=", [](auto& s, auto&) { return s.P0X; }, 0},
    {"HourLengthWordGivesFifty", "H_LENGTH=long", [](auto& s, auto&) { return s.H_LENGTH; }, 50},
    {"SecondColourEmptyGivesRed", "S_COLOR=", [](auto& s, auto&) { return s.S_COLOR; }, 13},
    {"ColourOutsideTableKept", "H_COLOR=99", [](auto& s, auto&) { return s.H_COLOR; }, 99},
    {"NegativeColourKept", "M_COLOR=-1", [](auto& s, auto&) { return s.M_COLOR; }, -1},
    {"LengthBeyondDialogKept", "M_LENGTH=500", [](auto& s, auto&) { return s.M_LENGTH; }, 500},
    {"OffsetBeyondDialogKept", "P0Y=-250", [](auto& s, auto&) { return s.P0Y; }, -250},
    {"PositionOffScreenKept", "FORM_LEFT=-30000", [](auto&, auto& w) { return w.Left; }, -30000},
    {"NegativeMarkSizeKept", "MK_SIZE=-4", [](auto& s, auto&) { return s.MK_SIZE; }, -4},
    {"ScaleWordGivesHundred", "SCALE=big", [](auto&, auto& w) { return w.Scale; }, 100},
    {"ScaleBeyondRangeKeptAsRead", "SCALE=9000", [](auto&, auto& w) { return w.Scale; }, 9000},
    {"OpacityEmptyGivesHundred", "OPACITY=", [](auto&, auto& w) { return w.Opacity; }, 100},
    {"SweepTwoGivesTrue", "SWEEP=2", [](auto&, auto& w) { return int(w.Sweep); }, 1},
};

// Takes Load, Save and the temporary file from the SettingsFile fixture and adds one row of the
// table.
class SettingsEdgeCase : public SettingsFile, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SettingsEdgeCase, ReadAsTheRulesSayAndWrittenBackAsRead) {
    const EdgeCase& c = GetParam();
    PutFile(ini_, std::string("[VELMORIN]\n") + c.line + "\n");
    Load();
    EXPECT_EQ(c.get(settings_, window_), c.expected);
    // The second round shows that saving does not change the meaning of the line. P0X=abc may be
    // rewritten as a number, but must be read as 0 again.
    Save();
    Load();
    EXPECT_EQ(c.get(settings_, window_), c.expected) << "file after writing:\n" << FileBytes(ini_);
}

INSTANTIATE_TEST_SUITE_P(HandEdited, SettingsEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clock that never used them writes today's file; once one is set or in
// the file, it stays there, even back at its default.
TEST_F(SettingsFile, KeysAddedLaterAreWrittenOnlyOnceSetOrPresent) {
    // SMOOTH=0 is the default value, but it stands in the file, so the save must keep the line.
    // The three keys looked for below are neither set nor present and must stay out.
    PutFile(ini_, "[VELMORIN]\nSMOOTH=0\n");
    Load();
    window_.Sweep = true;
    Save();
    const std::string file = FileBytes(ini_);
    EXPECT_NE(file.find("\nSMOOTH=0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nSWEEP=1\n"), std::string::npos) << file;
    for (const char* absent : {"SCALE=", "OPACITY=", "TIMEZONE="})
        EXPECT_EQ(file.find(absent), std::string::npos) << absent << " written at its default:\n" << file;
    // Back at its default, SWEEP is now in the file and is written as 0. If keys at their default
    // were simply skipped, the old SWEEP=1 would stay and switch the setting on again at the next
    // start.
    window_.Sweep = false;
    Save();
    EXPECT_NE(FileBytes(ini_).find("\nSWEEP=0\n"), std::string::npos) << FileBytes(ini_);
}

TEST_F(SettingsFile, PlaceSevenWrittenBackAsSeven) {
    PutFile(ini_, "[VELMORIN]\nPLACE=7\n");
    Load();
    Save();
    // Looks at the text and not at the value read back, so a 7 brought into range while writing is
    // caught here.
    EXPECT_NE(FileBytes(ini_).find("\nPLACE=7\n"), std::string::npos) << FileBytes(ini_);
}

TEST_F(SettingsFile, EmptyFileNameReadsEmptyNotDefault) {
    // An empty text is a value of its own, unlike an empty number, which gives the default. The
    // save must write the empty value too: with the line gone, the second Load would give
    // DEFAULT.BMP.
    PutFile(ini_, "[VELMORIN]\nFILENAME=\n");
    Load();
    EXPECT_EQ(settings_.FileName, "");
    Save();
    Load();
    EXPECT_EQ(settings_.FileName, "");
}

TEST_F(SettingsFile, OtherSectionsAndLinesKeptAndOwnKeysUpdatedInPlace) {
    // Sets several traps at once: CRLF line ends, a FILENAME in a foreign section, an own key in
    // lower case with spaces around it, an unknown key, and a last line without a line break.
    const std::string before =
        "; my clock\r\n"
        "[Other]\r\n"
        "FILENAME=not ours\r\n"
        "\r\n"
        "[VELMORIN]\r\n"
        "PLACE=0\r\n"
        "  filename = old.bmp\r\n"
        "EXTRA=keep me\r\n"
        "\r\n"
        "[Last]\r\n"
        "x=1";
    PutFile(ini_, before);
    Load();
    EXPECT_EQ(settings_.FileName, "old.bmp");
    EXPECT_EQ(window_.Place, 0);
    settings_.FileName = "new.bmp";
    Save();
    // Only the text after "filename = " changes; indent, case and spacing stay. Keys that were
    // missing are added at the end of the section, before the blank line that parts it from
    // [Last], with the file's CRLF ends. PLACE is not added again, because its line already
    // exists.
    EXPECT_EQ(FileBytes(ini_),
              "; my clock\r\n"
              "[Other]\r\n"
              "FILENAME=not ours\r\n"
              "\r\n"
              "[VELMORIN]\r\n"
              "PLACE=0\r\n"
              "  filename = new.bmp\r\n"
              "EXTRA=keep me\r\n"
              "TRNS=1\r\nP0X=0\r\nP0Y=0\r\nH_COLOR=1\r\nH_LENGTH=50\r\nM_COLOR=1\r\nM_LENGTH=70\r\n"
              "S_COLOR=13\r\nS_LENGTH=70\r\nMK_COLOR=16\r\nMK_LENGTH=70\r\nMK_SIZE=2\r\n"
              "FORM_LEFT=0\r\nFORM_TOP=0\r\nMOVE=1\r\n"
              "\r\n"
              "[Last]\r\n"
              "x=1");
}

TEST_F(SettingsFile, ReadOnlyFileRaisesTheWriteErrorAndStaysWhole) {
    PutFile(ini_, "[VELMORIN]\nP0X=10\n");
    ASSERT_EQ(chmod(ini_.c_str(), 0444), 0);
    Load();
    settings_.P0X = 20;
    // Caught by hand because the message is compared too: it must name the whole path. FAIL leaves
    // the test if no exception comes.
    try {
        Save();
        FAIL() << "wrote a read-only file";
    } catch (const platform::EIniFileException& e) {
        EXPECT_STREQ(e.what(), (ini_ + " に書き込めません").c_str());
    }
    // The failed save must leave the old bytes, with neither the new P0X nor the keys it would
    // have added.
    EXPECT_EQ(FileBytes(ini_), "[VELMORIN]\nP0X=10\n");
}

// The picture's name comes from a file chooser and can hold anything Linux
// allows; a line break would split the line and corrupt the file, and
// refusing the whole save would lose the session's place, drag and position.
TEST_F(SettingsFile, FileNameThatCannotStandInALineKeepsItsOldLineAndTheRestIsSaved) {
    // The length is given for the last name because a string built from a plain literal would end
    // at the embedded NUL and be an ordinary name.
    for (const std::string& bad : {std::string("two\nlines.bmp"), std::string("cr\rhere.bmp"),
                                  std::string("nul\0here.bmp", 13)}) {
        // Adds the name, with its control characters escaped, to each failure message, so it is
        // clear which of the three was being tried.
        SCOPED_TRACE(::testing::PrintToString(bad));
        // Each name starts from the complete default file, so values saved in the round before
        // cannot satisfy the checks.
        PutFile(ini_, kDefaultFile);
        Load();
        // Changed together with four ordinary settings in one save: the name must be left out
        // without an exception, and the other four must still reach the file.
        settings_.FileName = bad;
        window_.Place = 1;
        window_.CanMove = false;
        window_.Left = 321;
        settings_.MK_SIZE = 9;
        ASSERT_NO_THROW(Save());
        Load();
        EXPECT_EQ(settings_.FileName, "DEFAULT.BMP") << "the old line stays";
        EXPECT_EQ(window_.Place, 1);
        EXPECT_FALSE(window_.CanMove);
        EXPECT_EQ(window_.Left, 321);
        EXPECT_EQ(settings_.MK_SIZE, 9);
    }
}

// ---------------------------------------------------------------- hand edits

// What the clock last read or wrote, what the file says now, what the clock
// holds, and what it must hold after taking the file's changes.
struct HandEditCase {
    const char* name;
    std::function<void(StoredSettings& file)> editFile;
    std::function<void(StoredSettings& mine)> changeMine;
    std::function<void(StoredSettings& expected)> expect;  // from mine as changed
    // The expected return value of TakeChangedKeys: true when the file had at least one key to
    // take, false when it equals what was last read or written.
    bool taken;
};

std::ostream& operator<<(std::ostream& os, const HandEditCase& c) { return os << c.name; }

// Each key is judged on its own by comparing the file with the earlier state. Top was 0, the file
// says 99 and the clock holds 12: the file changed it, so 99 wins. Left was 0 and is still 0 in
// the file while the clock holds 5: the file did not change it, so 5 stays. Out-of-range numbers
// are taken without correction, as when the file is read at the start.
const HandEditCase kHandEditCases[] = {
    {"UnchangedFileTakesNothing", [](StoredSettings&) {}, [](StoredSettings& m) { m.window.Left = 5; },
     [](StoredSettings&) {}, false},
    {"KeysOnlyTheFileSetsAreTaken",
     [](StoredSettings& f) {
         f.window.Smooth = true;
         f.window.Scale = 150;
         f.window.TimeZone = "Asia/Tokyo";
     },
     [](StoredSettings&) {},
     [](StoredSettings& e) {
         e.window.Smooth = true;
         e.window.Scale = 150;
         e.window.TimeZone = "Asia/Tokyo";
     },
     true},
    {"TheClocksOwnChangesToOtherKeysStay", [](StoredSettings& f) { f.settings.FileName = "other.bmp"; },
     [](StoredSettings& m) {
         m.window.Left = 40;
         m.window.Place = kPlaceTop;
     },
     [](StoredSettings& e) { e.settings.FileName = "other.bmp"; }, true},
    {"TheFilesNewerValueWinsOverTheClocks", [](StoredSettings& f) { f.window.Top = 99; },
     [](StoredSettings& m) { m.window.Top = 12; }, [](StoredSettings& e) { e.window.Top = 99; }, true},
    {"OutOfRangeValuesAreTakenAsWritten",
     [](StoredSettings& f) {
         f.window.Scale = 9999;
         f.settings.H_COLOR = -3;
     },
     [](StoredSettings&) {},
     [](StoredSettings& e) {
         e.window.Scale = 9999;
         e.settings.H_COLOR = -3;
     },
     true},
};

class HandEdit : public ::testing::TestWithParam<HandEditCase> {};

TEST_P(HandEdit, TakesTheKeysTheFileChangedAndKeepsTheRest) {
    const StoredSettings before{ClockSettings::Defaults(), WindowSettings::Defaults()};
    // The file and the clock's own state both begin as copies of the same earlier state, so each
    // lambda needs to name only what differs.
    StoredSettings file = before;
    GetParam().editFile(file);
    StoredSettings mine = before;
    GetParam().changeMine(mine);
    // Copied after changeMine, so the clock's own changes are expected to stay unless the row
    // overrides them.
    StoredSettings expected = mine;
    GetParam().expect(expected);
    // Changes mine in place, which is why the comparison with expected has to come after it.
    EXPECT_EQ(TakeChangedKeys(before, file, mine), GetParam().taken);
    EXPECT_TRUE(mine == expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, HandEdit, ::testing::ValuesIn(kHandEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the file's path

struct PathCase {
    const char* name;
    const char* exe;
    const char* ini;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.exe; }

class IniPath : public ::testing::TestWithParam<PathCase> {};

// Works on the text of the path alone; none of the programs named in the table has to exist.
TEST_P(IniPath, ReplacesOrAddsTheExtension) {
    EXPECT_EQ(IniPathForExecutable(GetParam().exe), GetParam().ini);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IniPath,
    ::testing::Values(PathCase{"NoExtensionGetsOne", "/usr/bin/velmorin", "/usr/bin/velmorin.INI"},
                      PathCase{"ExtensionIsReplaced", "/opt/velmorin/velmorin.exe", "/opt/velmorin/velmorin.INI"},
                      PathCase{"DotInAFolderIsNoExtension", "/opt/velmorin-1.2/velmorin", "/opt/velmorin-1.2/velmorin.INI"},
                      PathCase{"OnlyTheLastExtensionIsReplaced", "/a/clock.tar.bin", "/a/clock.tar.INI"},
                      PathCase{"LowerCaseIniBecomesUpperCase", "/a/velmorin.ini", "/a/velmorin.INI"},
                      PathCase{"TrailingDotIsAnEmptyExtension", "/a/velmorin.", "/a/velmorin.INI"},
                      PathCase{"LeadingDotIsNoExtension", "/home/u/.velmorin", "/home/u/.velmorin.INI"},
                      PathCase{"NonAsciiNameKeepsItsBytes", "/home/u/時計", "/home/u/時計.INI"},
                      PathCase{"NameWithoutFolder", "velmorin", "velmorin.INI"},
                      PathCase{"RelativeFolderIsKept", "./velmorin", "./velmorin.INI"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
