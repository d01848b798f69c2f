// What the clock-window tests share: an INI file of each test's own, answers
// for message boxes, a recorder for the exception box, and a clock window
// built from given INI text.
#pragma once

#include "Unit1.h"
#include "bmp_builder.h"
#include "message_box.h"
#include "window_manager.h"
#include "window_shape.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace clocktest {

// The INI text of a clock on this picture, with further "KEY=value" lines.
std::string IniFor(const std::string& picture, const std::string& moreLines = {});

std::string Dial(const char* name);      // resources/dials/<name>
std::string Suite(const char* relative);  // bmpsuite/<relative>

// Replaces message boxes and the exception box while it lives; keeps what
// they would have shown.
class Boxes {
public:
    explicit Boxes(int answer = IDNO);
    ~Boxes();
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    int answer;
    QStringList messages;    // "caption|text"
    QStringList exceptions;  // "title|text"
};

void WaitUntilExposed(QWidget& window);

// Each test starts with no INI file and no live platform objects left over,
// and checks at its end that the window gave back everything it took. Its
// window keeps its settings (the --config file) in a folder of the test's
// own, so that tests can run side by side.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string IniPath() const { return settingsFolder_.Path("velmorin.INI"); }
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;  // empty when there is no file
    int StoredInteger(const char* key) const;  // in [VELMORIN]; -1 when missing

    // Writes the INI text, then builds and shows the window at a pinned time.
    TForm1& Start(const std::string& ini, FaceTime time = {10, 8, 30});
    // The window on this test's INI file, not yet shown.
    void Build(TForm1::TimeSource clock);
    void Destroy() { form_.reset(); }

    bmptest::TempDir settingsFolder_;  // before the window, so it outlives it
    std::unique_ptr<TForm1> form_;
    FaceTime time_{10, 8, 30};
    long objectsAtStart_ = 0;
};

}  // namespace clocktest
