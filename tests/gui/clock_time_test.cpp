// The clock's time in process: the zone it shows, the date on hover, a
// sweeping second hand, the sleep of a clock without one, and a zone file
// replaced under a running clock.
#include "clock_test_support.h"

#include "FacePainter.h"
#include "TimeJumps.h"
#include "Unit2.h"
#include "dib_image.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace clocktest {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

const std::string kZones = ZoneFolder(std::getenv("TZDIR"));

system_clock::time_point At(std::int64_t utc) { return system_clock::time_point(std::chrono::seconds(utc)); }

// What the offscreen platform's backing store holds: what the screen shows.
QImage Shown(TForm1& f) {
    auto* screen = dynamic_cast<QImage*>(f.backingStore()->paintDevice());
    if (!screen) return {};
    return screen->copy(f.rect()).convertToFormat(QImage::Format_RGB32);
}

// Sets TZ for one test and puts it back; the clock reads it when it is built.
class ScopedTz {
public:
    explicit ScopedTz(const std::string& value) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", value.c_str(), 1);
    }
    ~ScopedTz() {
        if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Catches what is written to stderr while it lives.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() {
        Restore();
        std::fclose(file_);
    }
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

using ClockTime = ClockTest;

}  // namespace

TEST_F(ClockTime, TimezoneKeyGivesTheZoneAndTheTipNamesIt) {
    Boxes boxes;
    WriteIni(IniFor(Dial("DEFAULT.BMP"), "TIMEZONE=Asia/Tokyo\n"));
    Build({});
    EXPECT_EQ(form_->ShownZone().OffsetAt(1735657200), 9 * 3600);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 2024-12-31 15:00 UTC is New Year in Tokyo.
    const QString tip = form_->DateTipText(At(1735657200));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(tip, QStringLiteral("Mittwoch, 1. Januar 2025\n00:00:00 JST\nAsia/Tokyo"));
}

TEST_F(ClockTime, UnknownZoneKeepsTheSystemsAndSaysSoOnce) {
    Boxes boxes;
    ScopedTz tz(":" + kZones + "/Asia/Kolkata");
    WriteIni(IniFor(Dial("DEFAULT.BMP"), "TIMEZONE=Mars/Olympus_Mons\n"));
    StderrCapture err;
    Build({});
    form_->TimeJumped(true);  // the zone is chosen again; the complaint is not repeated
    const std::string said = err.Text();
    EXPECT_EQ(said, "velmorin: unknown time zone \"Mars/Olympus_Mons\": the clock shows the system's\n");
    EXPECT_EQ(form_->ShownZone().OffsetAt(1735657200), 19800) << "not the system's zone";
    EXPECT_FALSE(form_->DateTipText(At(1735657200)).contains("Mars")) << "the tip names a zone not shown";
    EXPECT_NE(ReadIni().find("TIMEZONE=Mars/Olympus_Mons"), std::string::npos) << "the unknown name was lost";
}

TEST_F(ClockTime, RestingPointerShowsTheDateAndAPressHidesIt) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TIMEZONE=Asia/Tokyo\n"));
    QHelpEvent rest(QEvent::ToolTip, QPoint(100, 100), f.mapToGlobal(QPoint(100, 100)));
    QCoreApplication::sendEvent(&f, &rest);
    ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); })) << "no tooltip appeared";
    EXPECT_TRUE(QToolTip::text().endsWith("\nAsia/Tokyo")) << QToolTip::text().toStdString();
    QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); })) << "the tip stayed over the clock after a click";
}

TEST_F(ClockTime, SweepingSecondHandLeavesNoTrail) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=0\nSWEEP=1\n"), {10, 8, 30});
    const QImage picture = DibToQImage(f.BmpHandle);
    for (int frame = 0; frame < 3 * 8; ++frame) {
        time_ = {10, 8, 30 + frame / 8, frame % 8 * 125};
        f.Timer1Timer();
        const FaceLayout layout = ComputeFaceLayout(f.Settings, f.width(), f.height(), time_);
        const QImage fresh = ComposeFaceImage(layout, f.width(), f.height(), picture);
        ASSERT_EQ(Shown(f), fresh) << "the screen differs from a fresh face at " << time_.second << "."
                                   << time_.millisecond << " s";
        if (frame > 0) {
            // Only the second hand moved: its old and new box, far less than the face.
            const QRect sent = f.LastPresentedRect();
            EXPECT_LT(sent.width() * sent.height(), f.width() * f.height() / 4) << "frame " << frame;
        }
    }
}

TEST_F(ClockTime, SweepWakesForTheNextFrameAndTicksWithoutIt) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "SWEEP=1\n"), {10, 8, 30, 0});
    // 200 px dial: 8 frames a second, 125 ms apart, 5 ms after the frame's time.
    EXPECT_EQ(f.MsecToNextWake(), 130);
    time_.millisecond = 990;
    EXPECT_EQ(f.MsecToNextWake(), 15) << "the whole second is a frame of its own";
    f.Window.Sweep = false;
    EXPECT_LE(f.MsecToNextWake(), 1005) << "a ticking clock wakes every second";
}

TEST_F(ClockTime, WithoutSecondHandTheClockSleepsUntilAHandMoves) {
    Boxes boxes;
    ScopedTz tz(":" + kZones + "/Asia/Tokyo");  // no change of offset ahead
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "S_LENGTH=0\n"), {0, 0, 0});
    // The 70 px minute hand's tip reaches the next pixel after 8.2 s.
    EXPECT_EQ(f.MsecToNextWake(), 9005);
    f.Timer1Timer();
    EXPECT_GT(f.Timer1->remainingTime(), 8000);
    // Given a second hand again in the settings dialog, it ticks at once.
    TForm2 dialog;
    f.SetSettingsDialog(dialog);
    static_cast<ClockSettings&>(dialog) = f.Settings;
    dialog.S_LENGTH = 70;
    f.ConfigDialog(true);
    EXPECT_LE(f.Timer1->remainingTime(), 1005);
}

TEST_F(ClockTime, ReplacedZoneLinkIsShownWithoutRestart) {
    Boxes boxes;
    bmptest::TempDir folder;
    const fs::path link = folder.Path("localtime");
    fs::create_symlink(kZones + "/Asia/Tokyo", link);
    ScopedTz tz(":" + link.string());
    WriteIni(IniFor(Dial("DEFAULT.BMP"), "S_LENGTH=0\n"));
    Build({});
    form_->show();
    WaitUntilExposed(*form_);
    ASSERT_EQ(form_->ShownZone().OffsetAt(1735657200), 9 * 3600);
    // As timedatectl does it: a new link renamed over the old one.
    const fs::path next = folder.Path("localtime.new");
    fs::create_symlink(kZones + "/Asia/Kathmandu", next);
    fs::rename(next, link);
    EXPECT_TRUE(WaitFor([&] { return form_->ShownZone().OffsetAt(1735657200) == 20700; }))
        << "the clock kept the old zone after the link was replaced";
    // A zone file rewritten in place is read again too.
    fs::remove(link);
    fs::copy_file(kZones + "/Asia/Kolkata", link);
    EXPECT_TRUE(WaitFor([&] { return form_->ShownZone().OffsetAt(1735657200) == 19800; }))
        << "the clock kept the old zone after the file was rewritten";
}

// A suspend stops the monotonic clock of the tick's timer but not the
// realtime clock: the alarm at the planned wake fires once the real time has
// passed it, whatever the tick's timer still waits for.
TEST(TimeJumpsAlarm, FiresWhenTheRealTimePassesThePlannedWake) {
    int clockJumps = 0;
    TimeJumps jumps(nullptr, [&](TimeJumps::Jump jump) { clockJumps += jump == TimeJumps::Jump::Clock; });
    jumps.ExpectWakeBy(system_clock::now() + std::chrono::milliseconds(50));
    EXPECT_TRUE(WaitFor([&] { return clockJumps > 0; }, 5000)) << "the realtime alarm never fired";
    jumps.ExpectWakeBy(system_clock::now() + std::chrono::hours(1));
    const int fired = clockJumps;
    QTest::qWait(200);
    EXPECT_EQ(clockJumps, fired) << "the alarm fired before its time";
}

TEST_F(ClockTime, SleepingClockShowsAJumpAtOnce) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=0\nS_LENGTH=0\n"), {0, 0, 0});
    f.Timer1Timer();
    ASSERT_GT(f.Timer1->remainingTime(), 8000) << "the clock does not sleep";
    // The system clock set five hours on, as the alarm reports it.
    time_ = {5, 0, 0};
    f.TimeJumped(false);
    const FaceLayout layout = ComputeFaceLayout(f.Settings, f.width(), f.height(), time_);
    EXPECT_EQ(Shown(f), ComposeFaceImage(layout, f.width(), f.height(), DibToQImage(f.BmpHandle)))
        << "the screen does not show the time after the jump";
}

}  // namespace clocktest
