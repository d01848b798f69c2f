// The settings file edited while the clock runs: by hand, by an editor's
// rename and in steps. The clock shows what the file now says, its later
// saves keep what was edited, and its own saves are not taken for edits.
#include "clock_test_support.h"

#include "ClockLook.h"
#include "SettingsWatch.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

using clocktest::ClockTest;
using clocktest::Dial;
using clocktest::IniFor;

// Generous: the machine may be busy.
constexpr int kWaitMs = 30000;

// Checks the condition before the time, so one that already holds returns at once. QTest::qWait
// runs the event loop between checks, which lets the clock, living in this same thread, notice the
// file and act on it.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kWaitMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// The stream closes on return, so the lines have left its buffer before the caller goes on.
void Append(const std::string& path, const std::string& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << lines;
}

// The temporary file sits beside the target, so the rename stays within one file system and swaps
// the whole text in at one stroke. The path then names a different file from the one that was
// there before.
void Replace(const std::string& path, const std::string& text) {
    const std::string temp = path + ".edit~";
    {
        // The inner block closes the stream before the rename; otherwise the new file could appear
        // with its text still buffered.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A failed ASSERT leaves only this helper; the calling test runs on to its own wait.
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
}

// An editor that truncates the file and writes it in two parts, events between.
void RewriteInSteps(const std::string& path, const std::string& text) {
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    // Events run while the file is empty, and again below while it holds half the text. The cut
    // may fall inside a line: "SMOOTH=1\n" alone would split into "SMOO" and "TH=1\n".
    QTest::qWait(20);
    Append(path, text.substr(0, text.size() / 2));
    QTest::qWait(20);
    Append(path, text.substr(text.size() / 2));
}

struct EditCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& before)> edit;
};

// GoogleTest prints the parameter through this, so a failure names the edit.
std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.name; }

const std::string kEdited = "SMOOTH=1\nSCALE=150\nFORM_LEFT=123\nPLACE=0\nMOVE=0\n";

const EditCase kEditCases[] = {
    {"AppendedByHand", [](const std::string& path, const std::string&) { Append(path, kEdited); }},
    {"ReplacedByAnEditorsRename",
     [](const std::string& path, const std::string& before) { Replace(path, before + kEdited); }},
    {"RewrittenInSteps",
     [](const std::string& path, const std::string& before) { RewriteInSteps(path, before + kEdited); }},
};

class SettingsEdit : public ClockTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SettingsEdit, IsShownWhileTheClockRunsAndKeptByItsSaves) {
    TForm1& form = Start(IniFor(Dial("DEFAULT.BMP")));
    ASSERT_FALSE(form.Window.Smooth);
    // Read after the start, so the edits that rewrite the whole file build on what the running
    // clock left there.
    const std::string before = ReadIni();
    GetParam().edit(IniPath(), before);
    ASSERT_TRUE(WaitFor([&] { return form.Window.Smooth && form.ZoomInUse() == 150 && form.pos().x() == 123; }))
        << "the clock still shows SMOOTH " << form.Window.Smooth << ", zoom " << form.ZoomInUse() << ", left "
        << form.pos().x();
    EXPECT_EQ(form.Window.Scale, 150);
    EXPECT_EQ(form.Place, kPlaceNormal);
    EXPECT_FALSE(form.CanMove);
    // Flips MOVE from the edited 0 to 1, while the other edited values must come through the save
    // unchanged.
    form.mnuGoToClick();  // a save of the clock's own
    EXPECT_EQ(StoredInteger("SMOOTH"), 1);
    EXPECT_EQ(StoredInteger("SCALE"), 150);
    EXPECT_EQ(StoredInteger("PLACE"), kPlaceNormal);
    EXPECT_EQ(StoredInteger("MOVE"), 1) << "the menu's change, made after the edit";
    Destroy();
    EXPECT_EQ(StoredInteger("SMOOTH"), 1);
    EXPECT_EQ(StoredInteger("SCALE"), 150);
    EXPECT_EQ(StoredInteger("FORM_LEFT"), 123);
}

INSTANTIATE_TEST_SUITE_P(Edits, SettingsEdit, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, EditJustBeforeTheClockEndsIsKept) {
    Start(IniFor(Dial("DEFAULT.BMP")));
    Append(IniPath(), "SMOOTH=1\nSCALE=150\n");
    Destroy();  // before the watch has had a moment to see it
    EXPECT_EQ(StoredInteger("SMOOTH"), 1);
    EXPECT_EQ(StoredInteger("SCALE"), 150);
}

TEST_F(ClockTest, OutOfRangeEditIsShownAsAtStartAndKeptAsWritten) {
    TForm1& form = Start(IniFor(Dial("DEFAULT.BMP")));
    Append(IniPath(), "SCALE=9999\nOPACITY=-5\n");
    ASSERT_TRUE(WaitFor([&] { return form.Window.Scale == 9999; }));
    // The setting holds the raw 9999; the limit is applied only to the zoom in use, so the file
    // can keep what was written.
    EXPECT_EQ(form.ZoomInUse(), ScaleInUse(9999));
    EXPECT_EQ(form.Window.Opacity, -5);
    Destroy();
    EXPECT_EQ(StoredInteger("SCALE"), 9999);
    EXPECT_EQ(StoredInteger("OPACITY"), -5);
}

TEST_F(ClockTest, EditedPictureIsLoadedAsTheDialogWouldLoadIt) {
    TForm1& form = Start(IniFor(Dial("DEFAULT.BMP")));
    ASSERT_TRUE(form.BmpInfo);
    // Copied now, because loading the new picture may replace BmpInfo.
    const int width = form.BmpInfo->bmiHeader.biWidth;
    Replace(IniPath(), IniFor(Dial("square-holes.bmp")));
    ASSERT_TRUE(WaitFor([&] { return form.Settings.FileName == Dial("square-holes.bmp"); }));
    ASSERT_TRUE(form.BmpInfo) << "the picture of the edited FILENAME did not load";
    EXPECT_NE(form.BmpInfo->bmiHeader.biWidth, width);
    EXPECT_EQ(form.width(), form.BmpInfo->bmiHeader.biWidth);
}

TEST_F(ClockTest, OwnSavesAreNotTakenForEdits) {
    TForm1& form = Start(IniFor(Dial("DEFAULT.BMP")));
    const SettingsWatch& watch = form.SettingsFileWatch();
    const int seen = watch.ChangesSeen();
    form.mnuGoToClick();
    // Waiting for the watch to settle matters: a reload count of 0 read earlier could merely mean
    // that nothing had been decided yet.
    ASSERT_TRUE(WaitFor([&] { return watch.ChangesSeen() > seen && !watch.Settling(); }))
        << "the watch never saw the clock's own save";
    EXPECT_EQ(form.SettingsFileReloads(), 0) << "the clock took its own save for an edit";
    Append(IniPath(), "SMOOTH=1\n");
    ASSERT_TRUE(WaitFor([&] { return form.Window.Smooth; }));
    // Exactly one: the edit counts once and the earlier save adds nothing.
    EXPECT_EQ(form.SettingsFileReloads(), 1);
}

}  // namespace
