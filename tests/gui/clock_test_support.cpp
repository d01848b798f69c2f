/*
 * Gives the clock-window tests their common start and end. INI text goes to the test's own file, a
 * window is built on it with the test's clock, and events run until it is exposed. A Boxes object
 * must exist before the start if the load may fail, since it answers the message box. At the end
 * the window is destroyed before the platform objects are counted.
 */
#include "clock_test_support.h"

#include "bmpsuite.h"
#include "exception_box.h"
#include "inifile.h"
#include "message_box.h"

#include <QCoreApplication>
#include <QWindow>

#include <fstream>
#include <sstream>

namespace clocktest {

std::string IniFor(const std::string& picture, const std::string& moreLines) {
    return "[VELMORIN]\nFILENAME=" + picture + "\n" + moreLines;
}

std::string Dial(const char* name) { return std::string(VELMORIN_DIALS) + "/" + name; }
std::string Suite(const char* relative) { return (bmpsuite::Folder() / relative).string(); }

Boxes::Boxes(int answer) : answer(answer) {
    // The hooks hold this object's address, so the destructor has to clear them. The answer is
    // read at each call, so a test may change it midway.
    SetMessageBoxHook([this](const QString& text, const QString& caption, unsigned) {
        messages << caption + "|" + text;
        return this->answer;
    });
    SetExceptionSink([this](const QString& title, const QString& text) { exceptions << title + "|" + text; });
}

Boxes::~Boxes() {
    SetMessageBoxHook({});
    SetExceptionSink({});
}

// Gives up silently after 200 rounds; noticing that is left to the caller's checks.
void WaitUntilExposed(QWidget& window) {
    // Paints reach a window only once the platform has exposed it.
    for (int i = 0; i < 200 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
}

void ClockTest::SetUp() { objectsAtStart_ = GdiObjectCount(); }

void ClockTest::TearDown() {
    form_.reset();
    EXPECT_EQ(GdiObjectCount(), objectsAtStart_) << "the clock window left platform objects alive";
}

void ClockTest::WriteIni(const std::string& text) const {
    std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ClockTest::ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int ClockTest::StoredInteger(const char* key) const {
    return platform::TIniFile(IniPath()).ReadInteger("VELMORIN", key, -1);
}

void ClockTest::Build(TForm1::TimeSource clock) {
    form_ = std::make_unique<TForm1>(nullptr, std::move(clock), IniPath());
}

TForm1& ClockTest::Start(const std::string& ini, FaceTime time) {
    time_ = time;
    WriteIni(ini);
    // Reads time_ at each call, so a test moves the clock by assigning to it.
    Build([this] { return time_; });
    form_->show();
    WaitUntilExposed(*form_);
    return *form_;
}

}  // namespace clocktest

int main(int argc, char** argv) {
    // Test discovery runs this too, with no display and no environment of ctest's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while the application is built, so the variable must be set
    // before this.
    VelmorinApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmorin"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
