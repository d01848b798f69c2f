// The settings dialog driven as a person would drive it (typing, clicking,
// Enter, Esc, the close box) while the test answers the message boxes.
#include "CSpinEdit.h"
#include "ClockSettings.h"
#include "ConfigExchange.h"
#include "TerminationSignals.h"
#include "Unit1.h"
#include "Unit2.h"
#include "inifile.h"
#include "bmpsuite.h"
#include "exception_box.h"
#include "message_box.h"
#include "modal_loops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

// VELMORIN_DIALS has to be a string literal, since it is joined to the slash at compile time
// inside QStringLiteral.
QString Dial(const char* name) { return QStringLiteral(VELMORIN_DIALS "/") + QString::fromUtf8(name); }
// Needs the BMP suite on the machine, so a test that calls this runs
// VELMORIN_SKIP_WITHOUT_BMPSUITE() first.
QString Suite(const char* relative) { return QString::fromStdString((bmpsuite::Folder() / relative).string()); }

// The recovery question. Its first sentence is also the whole text of the plain failure message,
// so tests compare the full string to tell the two apart.
const QString kAskAbort = QStringLiteral("画像の読込に失敗しました。\n中断しますか。");

// One message box as the hook received it, kept so that a test can check its wording, caption and
// flags after the dialog has gone on.
struct Box {
    QString text, caption;
    unsigned flags;
};

// Runs one step each time the dialog is shown, inside the dialog's own loop.
// Every step ends by closing the dialog: one that leaves it open fails the
// test and cancels it, so no test can hang in the modal loop.
class DialogScript : public QObject {
public:
    using Step = std::function<void(TForm2&)>;

    // Holds a plain reference, so the dialog has to outlive the script; TearDown resets the script
    // first for that reason.
    explicit DialogScript(TForm2& dialog) : dialog_(dialog) { dialog.installEventFilter(this); }
    // One step serves one showing, in the order queued. Queue it before the call that shows the
    // dialog, because that call does not return until the dialog has closed.
    void Then(Step step) { steps_.push_back(std::move(step)); }
    // Counts every non-spontaneous showing, including one for which no step was left.
    int Shown() const { return shown_; }

protected:
    // Spontaneous show events come from the window system, such as a restore from minimised, and
    // are not new showings. Returning false lets the dialog handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            ++shown_;
            // The show event arrives before the dialog's modal loop is running. A zero timer puts
            // the step off until that loop handles events, so that closing the dialog in the step
            // ends the loop. With this object as context, the timer dies with the script.
            QTimer::singleShot(0, this, [this] { RunNext(); });
        }
        return false;
    }

private:
    // Runs inside the modal loop. Both failure paths reject the dialog, so the blocked call that
    // showed it returns and the test can finish with its failure recorded.
    void RunNext() {
        if (steps_.empty()) {
            ADD_FAILURE() << "the dialog was shown once more than expected";
            dialog_.reject();
            return;
        }
        // Taken out of the queue before it runs: the local copy keeps the function alive while it
        // executes, and a showing that comes out of the step finds the next entry at the front.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(dialog_);
        // Also catches a step left early by a failed ASSERT, which returns from the step's lambda
        // but does not close the dialog.
        if (dialog_.isVisible()) {
            ADD_FAILURE() << "a step left the dialog open";
            dialog_.reject();
        }
    }

    TForm2& dialog_;
    std::deque<Step> steps_;
    int shown_ = 0;
};

// Replaces the text through key events, which marks the line as edited by the user; setText would
// clear that mark. The Delete key matters when the new text is empty: keyClicks then sends
// nothing, and the old text would otherwise stay.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The line edit inside the spin edit, for typing text that SetValue could not produce, such as a
// lone minus sign.
QLineEdit* FieldOf(TCSpinEdit* spin) { return spin->findChild<QLineEdit*>(); }

// Returns after the button's handler has returned. A button that opens another modal window
// therefore holds the caller here until that window closes, and whatever is to drive it must be
// scheduled beforehand.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Gives each test its own clock and dialog, wired together as in the program. Message boxes never
// reach the screen: the hook records them in boxes and takes replies to yes/no questions from
// answers. Tests queue answers and steps first, then call Start or OpenFromMenu, and check the
// outcome when that returns.
class SettingsDialogTest : public ::testing::Test {
protected:
    // The hooks go in before the windows are built, so a box raised during construction is caught
    // too. A failed ASSERT here skips the test body, but TearDown still runs and copes with the
    // null pointers.
    void SetUp() override {
        ASSERT_TRUE(settingsFolder.isValid());
        // The hook captures this fixture, so it must be removed before the fixture dies; TearDown
        // does that.
        SetMessageBoxHook([this](const QString& text, const QString& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            // A plain message is answered with OK and uses up no entry of answers. Tests therefore
            // queue one answer per yes/no question, not one per box.
            if (!(flags & MB_YESNO)) return IDOK;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << text.toStdString();
                return IDYES;  // ends any loop
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // No test here expects an exception box, so one appearing is a failure in itself.
        SetExceptionSink([](const QString&, const QString& text) {
            ADD_FAILURE() << "exception box: " << text.toStdString();
        });
        // The time source returns the same time on each call and counts the calls, so the face
        // never depends on the real time and a test can tell that the clock is still asking.
        clock = std::make_unique<TForm1>(
            nullptr,
            [this] {
                ++timeReads;
                return FaceTime{10, 8, 30};
            },
            IniPath());
        dialog = std::make_unique<TForm2>();
        dialog->BuildControls();  // the tests look at the controls before any showing
        // Must come before the menu entry is triggered or the clock is shown, since both can lead
        // to this dialog.
        clock->SetSettingsDialog(*dialog);
        // Bound by reference to the clock that also owns the function, so the two end together. It
        // is called when the picture cannot be loaded at the first showing.
        clock->StartupRecovery = [&window = *clock] { RecoverFromFailedStart(window); };
        // Comes last because the constructor needs the finished dialog to install its event
        // filter.
        script = std::make_unique<DialogScript>(*dialog);
        ASSERT_TRUE(temp.isValid());
    }

    void TearDown() override {
        // The order matters: the script refers to the dialog, so it goes first. The clock writes
        // its INI file as it is destroyed, which works because settingsFolder is a member and is
        // removed after TearDown.
        script.reset();
        dialog.reset();
        clock.reset();
        // Cleared after the windows are gone, so a box raised by their destruction still goes to
        // the hook and not to the screen.
        SetMessageBoxHook({});
        SetExceptionSink({});
        // CloseOnTerminationSignals may have installed a handler for a clock that no longer
        // exists. Signal handling is shared by the whole process, so the default is put back for
        // the next test.
        std::signal(SIGTERM, SIG_DFL);
        // A termination signal marks modal loops as ended for the whole process; without this
        // reset the next test's dialog would be affected by it.
        ReopenModalLoopsForTests();
    }

    // Shows the clock with these settings on this picture, as a start would.
    void Start(const QString& picture, ClockSettings settings = ClockSettings::Defaults()) {
        // The picture argument replaces any FileName already in the settings. It passes through
        // QString, so a name that is not UTF-8 has to be set on the clock directly.
        settings.FileName = picture.toStdString();
        clock->Settings = settings;
        // Loads the picture, and when that fails runs the whole start-up recovery before
        // returning. Answers and steps for the recovery have to be queued before Start.
        clock->show();
    }
    // A reference to the clock's own record, so it follows each change. A test that compares
    // before and after must take a copy.
    const ClockSettings& Live() const { return clock->Settings; }
    // The clock window reads this file when it is built and writes it when it
    // is destroyed. It is the test's own, so tests can run side by side.
    std::string IniPath() const { return settingsFolder.filePath(QStringLiteral("velmorin.INI")).toStdString(); }
    // The file's text; empty when there is none.
    std::string ReadIni() const {
        QFile file(QString::fromStdString(IniPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // Blocks until the dialog has closed and any recovery loop after it is over, so the lines
    // after this call see the final state.
    void OpenFromMenu() { clock->mnuConf->trigger(); }

    // A copy of a picture under a name of the test's own.
    QString Copy(const QString& from, const QString& name) {
        const QString to = temp.filePath(name);
        // QFile::copy refuses to overwrite. Removing the target first lets a test swap the picture
        // under an unchanged name while the dialog is open.
        QFile::remove(to);
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    }
    // An ordinary file that exists, so it gets past the check for a missing file and fails later,
    // in the loading. That is what separates these tests from the ones with a bad name.
    QString NotABmp() {
        const QString path = temp.filePath(QStringLiteral("notes.bmp"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are notes, not a picture\n");
        return path;
    }

    QTemporaryDir settingsFolder;  // before the clock, so it outlives it
    // Held by pointer so that TearDown can destroy the three objects in a chosen order, whatever
    // the order of the members.
    std::unique_ptr<TForm1> clock;
    std::unique_ptr<TForm2> dialog;
    std::unique_ptr<DialogScript> script;
    std::vector<Box> boxes;
    // Replies to yes/no questions, used from the front. A question that finds the queue empty
    // fails the test and is answered with IDYES.
    std::deque<int> answers;
    // How often the clock has asked for the time; only differences between two readings mean
    // anything.
    int timeReads = 0;
    QTemporaryDir temp;
};

// ---- The layout -----------------------------------------------------------

struct ControlRow {
    // The Qt object name, by which the tests find the control.
    const char* name;
    QRect geometry;
    QString caption;  // buttons, the check box; empty for the others
    int min, max, step;  // spin edits only
};

// The order of the rows is data as well: the Tab test walks it. cmd_ok2 shows the difference from
// the screen order, standing between the other two buttons at x = 132 but coming last.
const ControlRow kControls[] = {  // in tab order
    {"edtFileName", {44, 16, 233, 20}, {}, 0, 0, 0},
    {"csp_p0x", {60, 72, 57, 21}, {}, -100, 100, 10},
    {"csp_p0y", {136, 72, 57, 21}, {}, -100, 100, 10},
    {"Button1", {284, 16, 25, 21}, QStringLiteral("..."), 0, 0, 0},
    {"cbo_ndl_h_c", {60, 104, 73, 20}, {}, 0, 0, 0},
    {"csp_ndl_h_l", {172, 104, 41, 21}, {}, 10, 100, 10},
    {"cbo_ndl_m_c", {60, 124, 73, 20}, {}, 0, 0, 0},
    {"csp_ndl_m_l", {172, 124, 41, 21}, {}, 10, 100, 10},
    {"cbo_ndl_s_c", {60, 144, 73, 20}, {}, 0, 0, 0},
    {"csp_ndl_s_l", {172, 144, 41, 21}, {}, 0, 100, 10},
    {"cbo_mk_c", {60, 164, 73, 20}, {}, 0, 0, 0},
    {"csp_mk_l", {172, 164, 41, 21}, {}, 0, 100, 10},
    {"csp_mk_sz", {260, 164, 41, 21}, {}, 0, 100, 1},
    {"cmd_ok", {36, 200, 89, 25}, QStringLiteral("OK"), 0, 0, 0},
    {"cmd_cancel", {228, 200, 89, 25}, QStringLiteral("キャンセル"), 0, 0, 0},
    {"chktrns", {44, 44, 257, 13}, QStringLiteral("画像の左上隅のドットカラーで、透過とする。"), 0, 0, 0},
    {"cmd_ok2", {132, 200, 89, 25}, QStringLiteral("適用"), 0, 0, 0},
};

// Has no height because one value, 12, is checked for every label. The width is a lower bound, not
// an exact size.
struct LabelRow {
    const char* name;
    QString caption;
    int left, top, width;
};

// Unlike the controls, these are looked up by name alone, so their order has no meaning.
const LabelRow kLabels[] = {
    {"Label1", QStringLiteral("画像"), 12, 20, 24},   {"Label5", QStringLiteral("中心"), 12, 76, 24},
    {"Label7", QStringLiteral("Ｘ:"), 44, 76, 10},    {"Label8", QStringLiteral("Ｙ:"), 124, 76, 10},
    {"Label2", QStringLiteral("短針"), 12, 108, 24},  {"Label3", QStringLiteral("長針"), 12, 128, 24},
    {"Label4", QStringLiteral("秒針"), 12, 148, 24},  {"Label6", QStringLiteral("ﾏｰｸ"), 12, 168, 21},
    {"Label9", QStringLiteral("色:"), 44, 108, 14},   {"Label11", QStringLiteral("色:"), 44, 128, 14},
    {"Label13", QStringLiteral("色:"), 44, 148, 14},  {"Label15", QStringLiteral("色:"), 44, 168, 14},
    {"Label10", QStringLiteral("長さ:"), 144, 108, 23}, {"Label12", QStringLiteral("長さ:"), 144, 128, 23},
    {"Label14", QStringLiteral("長さ:"), 144, 148, 23}, {"Label16", QStringLiteral("長さ:"), 144, 168, 23},
    {"Label17", QStringLiteral("大きさ:"), 224, 168, 33},
};

TEST_F(SettingsDialogTest, WindowIsAFixedToolWindowCalledSettings) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("設定"));
    EXPECT_EQ(dialog->size(), QSize(328, 231));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(dialog->minimumSize(), QSize(328, 231));
    EXPECT_EQ(dialog->maximumSize(), QSize(328, 231));
    EXPECT_EQ(dialog->windowType(), Qt::Tool);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->isVisible()) << "hidden until asked for";
}

TEST_F(SettingsDialogTest, ControlsStandWhereTheLayoutPutsThem) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), row.geometry);
        // A control without this policy would be skipped by the Tab key, whatever its place in the
        // order.
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), row.caption);
        }
        // The cast decides which columns apply: the zeros in the rows of other controls are never
        // compared. dynamic_cast works whether or not the class carries Q_OBJECT.
        if (auto* spin = dynamic_cast<TCSpinEdit*>(widget)) {
            EXPECT_EQ(spin->minimum(), row.min);
            EXPECT_EQ(spin->maximum(), row.max);
            EXPECT_EQ(spin->singleStep(), row.step);
        }
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            EXPECT_FALSE(list->isEditable()) << "pick-only";
        }
    }
    for (const LabelRow& row : kLabels) {
        SCOPED_TRACE(row.name);
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(row.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.caption);
        EXPECT_EQ(label->pos(), QPoint(row.left, row.top));
        EXPECT_EQ(label->height(), 12);
        // As wide as the layout says, or wider where the stand-in face needs it.
        EXPECT_GE(label->width(), row.width);
        EXPECT_GE(label->width(), label->sizeHint().width()) << "no character cut off";
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    }
    // The default button is the one Enter presses from a text field, so it has to be OK alone.
    EXPECT_TRUE(dialog->cmd_ok->isDefault());
    EXPECT_FALSE(dialog->cmd_cancel->isDefault());
    EXPECT_FALSE(dialog->cmd_ok2->isDefault());
}

// The layout's 41-pixel spin edits are narrow: with the stand-in Gothic face
// and the style's arrow buttons, 100 once showed as "10".
TEST_F(SettingsDialogTest, SpinEditsShowTheirWidestNumbersWhole) {
    // With the script still listening, this showing would count as one without a step and fail the
    // test.
    script.reset();  // shown here without its modal loop
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (const ControlRow& row : kControls) {
        auto* spin = dynamic_cast<TCSpinEdit*>(dialog->findChild<QWidget*>(QString::fromLatin1(row.name)));
        if (!spin) continue;
        // The ends of the range are tried because they hold the longest texts, such as -100 with
        // four characters.
        for (int value : {row.min, row.max}) {
            SCOPED_TRACE(std::string(row.name) + " showing " + std::to_string(value));
            spin->SetValue(value);
            QLineEdit* field = FieldOf(spin);
            ASSERT_EQ(field->text(), QString::number(value));
            field->end(false);  // the cursor after the last digit, as after typing
            const int middle = field->height() / 2;
            // Probes which character lies 3 pixels inside the left edge. If "100" had scrolled by
            // one digit, the answer would be 1 instead of 0.
            EXPECT_EQ(field->cursorPositionAt(QPoint(field->contentsRect().left() + 3, middle)), 0)
                << "the first digit scrolled out of the field";
            // The same probe at the right edge: a fully visible "100" gives 3, its length, while
            // text running on past the field gives a smaller position.
            EXPECT_EQ(field->cursorPositionAt(QPoint(field->contentsRect().right() - 3, middle)), field->text().size())
                << "the last digit is beyond the field";
        }
    }
    dialog->reject();
}

TEST_F(SettingsDialogTest, TabKeyVisitsTheControlsInLayoutOrder) {
    // This showing has no step queued for it, so the script has to go first.
    script.reset();  // shown here without its modal loop
    dialog->show();
    dialog->activateWindow();
    // Qt reports a focus widget only for the active window, so the keys below would have no target
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->edtFileName->setFocus();
    // Starts from row 0 with the focus already there. With 17 rows, i = 17 gives index 0, so the
    // last Tab also checks that the focus wraps round to the file name.
    for (std::size_t i = 1; i <= std::size(kControls); ++i) {
        const ControlRow& expected = kControls[i % std::size(kControls)];
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The next round sends its key to this widget, so the test cannot go on without one.
        ASSERT_NE(focus, nullptr);
        auto* want = dialog->findChild<QWidget*>(QString::fromLatin1(expected.name));
        // The focus may sit on a child of the control, such as the line edit within a spin edit.
        EXPECT_TRUE(focus == want || want->isAncestorOf(focus))
            << "Tab " << i << " went to " << focus->objectName().toStdString() << ", not " << expected.name;
    }
    dialog->reject();
}

TEST_F(SettingsDialogTest, ButtonsCarryTheirGlyphsWithAGroundDrawnTransparent) {
    struct Row {
        QPushButton* button;
        QSize cell;
    };
    // The cell sizes differ by one row of pixels, 18 by 18 and 18 by 19, so each button is checked
    // against its own.
    for (const Row& row : {Row{dialog->cmd_ok, {18, 18}}, Row{dialog->cmd_ok2, {18, 19}}}) {
        SCOPED_TRACE(row.button->objectName().toStdString());
        EXPECT_EQ(row.button->iconSize(), row.cell);
        const QImage enabled = row.button->icon().pixmap(row.cell, QIcon::Normal).toImage();
        const QImage disabled = row.button->icon().pixmap(row.cell, QIcon::Disabled).toImage();
        ASSERT_EQ(enabled.size(), row.cell);
        // The corner belongs to the glyph's background; alpha 0 there means the button's own
        // colour shows through.
        EXPECT_EQ(qAlpha(enabled.pixel(0, 0)), 0) << "the olive ground is not drawn";
        int green = 0;
        for (int y = 0; y < enabled.height(); ++y)
            for (int x = 0; x < enabled.width(); ++x) {
                const QColor c = enabled.pixelColor(x, y);
                // Counts opaque pixels with no red or blue and green of at least 128, so both (0,
                // 128, 0) and (0, 255, 0) qualify.
                if (c.alpha() == 255 && c.green() >= 128 && c.red() == 0 && c.blue() == 0) ++green;
            }
        // More than 20 pixels out of 324 in the smaller cell is enough to show that a mark is
        // there without fixing its exact shape.
        EXPECT_GT(green, 20) << "a green check mark";
        EXPECT_NE(enabled, disabled) << "the disabled look is the glyph's second image";
    }
    EXPECT_FALSE(dialog->cmd_cancel->icon().isNull());
}

TEST_F(SettingsDialogTest, JapaneseCaptionsRenderWithAJapaneseGothicFace) {
    // The file name field has a font of its own, so checking the dialog alone would miss it. The
    // casts give the list one common element type.
    for (QWidget* widget : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(dialog->edtFileName)}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(widget->font().pixelSize(), 12);
        // QFontInfo names the face that was really picked, while font() only repeats the one asked
        // for. The check for Japanese glyphs thus holds on machines where a substitute is used.
        const QString family = QFontInfo(widget->font()).family();
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
            << family.toStdString() << " has no Japanese glyphs";
    }
    // Here the requested names are compared, so they must stay these even where another face does
    // the drawing.
    EXPECT_EQ(dialog->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog->edtFileName->font().family(), QStringLiteral("ＭＳ ゴシック"));

    // For a person to look at: the dialog as the clock shows it.
    Start(Dial("DEFAULT.BMP"));
    script->Then([](TForm2& d) {
        // Put in place whole: another run of this program may save it at the same time.
        QSaveFile shot(QCoreApplication::applicationDirPath() + QStringLiteral("/settings_dialog.png"));
        // The && chain reaches commit only after the picture was saved; without a commit,
        // QSaveFile leaves an existing file as it was.
        EXPECT_TRUE(shot.open(QIODevice::WriteOnly) && d.grab().save(&shot, "PNG") && shot.commit());
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
}

// The dialog exists from start-up, but its controls come with its first showing.
TEST(SettingsDialogLifecycle, ControlsAreBuiltAtTheFirstShowing) {
    // Built outside the fixture, whose SetUp calls BuildControls() and would hide what is tested
    // here.
    TForm2 settings;
    EXPECT_EQ(Form2, nullptr) << "the program names its one dialog itself";
    EXPECT_FALSE(settings.ControlsBuilt());
    EXPECT_EQ(settings.edtFileName, nullptr);
    EXPECT_TRUE(settings.findChildren<QWidget*>().isEmpty());
    // Queued before ShowModal, which blocks; the timer fires inside its loop, where the controls
    // must exist already.
    QTimer::singleShot(0, &settings, [&] {
        EXPECT_TRUE(settings.ControlsBuilt());
        ASSERT_NE(settings.cmd_cancel, nullptr);
        settings.cmd_cancel->click();
    });
    EXPECT_EQ(settings.ShowModal(), TForm2::mrCancel);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("設定"));
}

// ---- The file chooser -------------------------------------------------------

TEST_F(SettingsDialogTest, FileChooserListsBmpFilesOfEitherCase) {
    QFileDialog* chooser = dialog->OpenDialog;
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("画像の選択"));
    EXPECT_EQ(chooser->nameFilters().size(), 1);
    EXPECT_EQ(chooser->defaultSuffix(), QStringLiteral("BMP"));
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);

    // One name in lower case, one in capitals and one that must be filtered out. Opening each for
    // writing is enough to create it, empty.
    for (const char* name : {"lower.bmp", "UPPER.BMP", "notes.txt"}) {
        QFile file(temp.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Reaches into Qt's own file dialog to see what it would list, without showing it.
    auto* model = chooser->findChild<QFileSystemModel*>();
    auto* view = chooser->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(view, nullptr);
    chooser->setDirectory(temp.path());
    const QModelIndex root = model->index(temp.path());
    // QFileSystemModel reads folders in the background, so the rows arrive later. The loop runs
    // the event loop for up to 200 times 10 ms, about 2 seconds, and stops at the first rows.
    for (int i = 0; i < 200 && model->rowCount(root) == 0; ++i) QTest::qWait(10);
    QStringList listed;
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex index = model->index(r, 0, root);
        // The model can keep files that the filter rejects as disabled rows, so only enabled ones
        // count as offered.
        if (model->flags(index) & Qt::ItemIsEnabled) listed << index.data().toString();
    }
    // Plain sorting compares character codes, which puts "UPPER.BMP" before "lower.bmp"; the
    // expected list is written in that order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("UPPER.BMP"), QStringLiteral("lower.bmp")}));

    // Qt's own chooser ignores case, but the desktop's native one (GTK's)
    // matches the patterns exactly as written.
    const QString patterns = chooser->nameFilters().value(0).section(u'(', 1).section(u')', 0, 0);
    // Matches as strictly as a native chooser: the converted wildcard is anchored to the whole
    // name and is case-sensitive, so "*.bmp" alone would not take "UPPER.BMP".
    auto matches = [&](const QString& name) {
        for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    EXPECT_TRUE(matches(QStringLiteral("lower.bmp")));
    EXPECT_TRUE(matches(QStringLiteral("UPPER.BMP")));
    EXPECT_FALSE(matches(QStringLiteral("notes.txt")));
}

TEST_F(SettingsDialogTest, FileChooserOffersPngAndSvgDialsInTheSameEntry) {
    const QString patterns = dialog->OpenDialog->nameFilters().value(0).section(u'(', 1).section(u')', 0, 0);
    const QStringList list = patterns.split(u' ', Qt::SkipEmptyParts);
    // Asks that each pattern is present, in both cases for the sake of case-sensitive choosers;
    // further patterns would not fail the test.
    for (const char* pattern : {"*.bmp", "*.BMP", "*.png", "*.PNG", "*.svg", "*.SVG"})
        EXPECT_TRUE(list.contains(QString::fromLatin1(pattern))) << pattern << " is not offered";
}

TEST_F(SettingsDialogTest, BrowseOpensInTheFolderOfTheNameAndTakesTheChosenFullPath) {
    const QString current = Copy(Dial("DEFAULT.BMP"), QStringLiteral("current.bmp"));
    const QString other = Copy(Dial("shaded-24bit.bmp"), QStringLiteral("other.bmp"));
    Start(current);
    script->Then([&](TForm2& d) {
        // Scheduled before the click, because the click does not return until the chooser has
        // closed. The timer fires inside the chooser's loop.
        QTimer::singleShot(0, &d, [&] {
            QFileDialog* chooser = d.OpenDialog;
            EXPECT_TRUE(chooser->isVisible());
            // Compared as canonical paths, since the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(temp.path()).canonicalPath());
            EXPECT_EQ(chooser->selectedFiles().value(0), current);
            chooser->selectFile(other);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the chooser's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
        });
        Click(d.Button1);
        EXPECT_EQ(d.edtFileName->text(), other);
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    EXPECT_EQ(script->Shown(), 1);
    EXPECT_EQ(Live().FileName, current.toStdString()) << "Browse loads nothing";
}

TEST_F(SettingsDialogTest, CancellingTheFileChooserKeepsTheName) {
    const QString current = Copy(Dial("DEFAULT.BMP"), QStringLiteral("current.bmp"));
    Start(current);
    script->Then([&](TForm2& d) {
        // A name of no existing file: Browse has to open all the same and leave it alone when
        // cancelled.
        TypeInto(d.edtFileName, QStringLiteral("typed by hand.bmp"));
        QTimer::singleShot(0, &d, [&] { d.OpenDialog->reject(); });
        Click(d.Button1);
        EXPECT_EQ(d.edtFileName->text(), QStringLiteral("typed by hand.bmp"));
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
}

// ---- The spin edits and the colour lists ------------------------------------

TEST_F(SettingsDialogTest, SpinEditReadsItsTextClampedAndNoNumberAsTheMinimum) {
    struct Row {
        const char* what;
        int min, max;
        QString text;
        int value;
    };
    // Each row pairs the text typed with the value read. With the range 10 to 100, "5" might still
    // become "50", so it stays in the field as typed while Value() already answers 10.
    const Row rows[] = {
        {"a number in range", 10, 100, QStringLiteral("40"), 40},
        {"an unfinished number below the range", 10, 100, QStringLiteral("5"), 10},
        {"an empty field", 10, 100, QString(), 10},
        {"a lone minus sign", -100, 100, QStringLiteral("-"), -100},
        {"a negative number", -100, 100, QStringLiteral("-30"), -30},
    };
    TCSpinEdit spin;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        spin.setRange(row.min, row.max);
        // Starts from 11 or -99, which no row expects, so a value left over from before the typing
        // cannot pass for the right answer.
        spin.SetValue(row.min + 1);
        TypeInto(FieldOf(&spin), row.text);
        EXPECT_EQ(FieldOf(&spin)->text(), row.text) << "typed as is";
        EXPECT_EQ(spin.Value(), row.value);
    }
}

TEST_F(SettingsDialogTest, SpinEditShowsWrittenValuesClampedAndStepsByItsIncrement) {
    TCSpinEdit spin;
    spin.setRange(10, 100);
    spin.setSingleStep(10);
    // 150 lies above the range of 10 to 100 and becomes 100; the 5 written next lies below it and
    // becomes 10.
    spin.SetValue(150);
    EXPECT_EQ(spin.text(), QStringLiteral("100"));
    spin.SetValue(5);
    EXPECT_EQ(spin.text(), QStringLiteral("10"));
    spin.SetValue(50);
    // One step up takes 50 to 60, and the two steps down after it lead to 40.
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 60);
    QTest::keyClick(&spin, Qt::Key_Down);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 40);
    // Ten steps of 10 down from 40 would give -60; the range stops it at 10.
    spin.stepBy(-10);
    EXPECT_EQ(spin.Value(), 10) << "the buttons stop at the minimum";
}

TEST_F(SettingsDialogTest, ColourListsHoldTheEighteenNamesAndAreRebuiltAtEveryShowing) {
    Start(Dial("DEFAULT.BMP"));
    // The second showing is the real check: a list filled again without being cleared would hold
    // 36 entries.
    for (int showing = 0; showing < 2; ++showing)
        script->Then([](TForm2& d) {
            for (QComboBox* list : {d.cbo_ndl_h_c, d.cbo_ndl_m_c, d.cbo_ndl_s_c, d.cbo_mk_c}) {
                // Stops this step before indexing a list of the wrong length; the script then
                // closes the dialog.
                ASSERT_EQ(list->count(), 18);
                for (int i = 0; i < 18; ++i)
                    EXPECT_EQ(list->itemText(i), QString::fromUtf8(ColorTable[i].name.data(),
                                                                   static_cast<qsizetype>(ColorTable[i].name.size())));
            }
            // The defaults for the hour hand, the second hand and the marks, as positions in the
            // colour table.
            EXPECT_EQ(d.cbo_ndl_h_c->currentIndex(), 1);
            EXPECT_EQ(d.cbo_ndl_s_c->currentIndex(), 13);
            EXPECT_EQ(d.cbo_mk_c->currentIndex(), 16);
            Click(d.cmd_cancel);
        });
    OpenFromMenu();
    OpenFromMenu();
    EXPECT_EQ(script->Shown(), 2);
}

TEST_F(SettingsDialogTest, StoredValuesOutOfRangeShowClampedAndOkStoresWhatIsShown) {
    ClockSettings stored = ClockSettings::Defaults();
    // The lists hold 18 names, at 0 to 17, so neither 20 nor -4 can be selected. The three numbers
    // below likewise lie outside their spin edits' ranges.
    stored.H_COLOR = 20;
    stored.MK_COLOR = -4;
    stored.MK_SIZE = 150;
    stored.H_LENGTH = 5;
    stored.P0X = -250;
    Start(Dial("DEFAULT.BMP"), stored);
    script->Then([](TForm2& d) {
        EXPECT_EQ(d.cbo_ndl_h_c->currentIndex(), -1) << "colour 20 selects nothing";
        EXPECT_EQ(d.cbo_mk_c->currentIndex(), -1);
        EXPECT_EQ(d.csp_mk_sz->text(), QStringLiteral("100"));
        EXPECT_EQ(d.csp_ndl_h_l->text(), QStringLiteral("10"));
        EXPECT_EQ(d.csp_p0x->text(), QStringLiteral("-100"));
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    // OK stores the list's index, and no selection is -1. The 20 is thus replaced, not kept.
    EXPECT_EQ(Live().H_COLOR, -1);
    EXPECT_EQ(Live().MK_COLOR, -1);
    EXPECT_EQ(Live().MK_SIZE, 100);
    EXPECT_EQ(Live().H_LENGTH, 10);
    EXPECT_EQ(Live().P0X, -100);
    // Colours of -1 do not stop the picture from being loaded.
    EXPECT_NE(clock->BmpHandle, nullptr);
}

// ---- OK, Apply and Cancel ---------------------------------------------------

TEST_F(SettingsDialogTest, DialogOpensAtTheClockWindowsTopLeftShowingItsSettings) {
    ClockSettings stored = ClockSettings::Defaults();
    stored.TRNS = false;
    stored.P0X = 30;
    stored.P0Y = -20;
    stored.M_LENGTH = 80;
    stored.S_LENGTH = 0;
    stored.MK_LENGTH = 60;
    stored.MK_SIZE = 7;
    const QString picture = Dial("DEFAULT.BMP");
    Start(picture, stored);
    // Moved after the start, so the dialog must take the position when it opens and not earlier.
    clock->move(37, 41);
    script->Then([&](TForm2& d) {
        EXPECT_EQ(d.pos(), QPoint(37, 41));
        EXPECT_EQ(d.edtFileName->text(), picture);
        EXPECT_FALSE(d.chktrns->isChecked());
        EXPECT_EQ(d.csp_p0x->Value(), 30);
        EXPECT_EQ(d.csp_p0y->Value(), -20);
        // The one length not set above: 50 is the default.
        EXPECT_EQ(d.csp_ndl_h_l->Value(), 50);
        EXPECT_EQ(d.csp_ndl_m_l->Value(), 80);
        EXPECT_EQ(d.csp_ndl_s_l->Value(), 0);
        EXPECT_EQ(d.csp_mk_l->Value(), 60);
        EXPECT_EQ(d.csp_mk_sz->Value(), 7);
        EXPECT_TRUE(d.cmd_ok2->isEnabled()) << "Apply is on when opened from the menu";
        EXPECT_EQ(QApplication::activeModalWidget(), &d) << "the clock takes no input meanwhile";
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    EXPECT_EQ(script->Shown(), 1);
}

// A field changed behind the dialog's back after its showing.
void ChangeBehind(ClockSettings& s, int ClockSettings::*field) { ++(s.*field); }
// Flipping always gives a different value; ++ is not allowed on a bool in C++17.
void ChangeBehind(ClockSettings& s, bool ClockSettings::*field) { s.*field = !(s.*field); }
// An unedited line gives back the field's own bytes, so a name cannot show
// whether it was read; the file name's tests above cover it.
void ChangeBehind(ClockSettings&, std::string ClockSettings::*) {}
// The table also has rows for the window's settings. std::visit needs a call that compiles for
// every kind of field, so these get an overload that does nothing.
template <class Value>
void ChangeBehind(ClockSettings&, Value WindowSettings::*) {}  // not the dialog's

// Takes the rows of ClockSettings, whatever their type, the file name included.
template <class Value>
bool Differ(const ClockSettings& a, const ClockSettings& b, Value ClockSettings::*field) {
    return a.*field != b.*field;
}
// Rows of the window's settings never count as different, so their keys do not turn up in the
// result.
template <class Value>
bool Differ(const ClockSettings&, const ClockSettings&, Value WindowSettings::*) {
    return false;
}

// The keys of the settings in which two records differ.
std::string KeysThatDiffer(const ClockSettings& a, const ClockSettings& b) {
    // Each key is followed by a space: records that differ in P0X alone give "P0X ". An empty
    // string means no difference, and a failed check prints the settings at fault by name.
    std::string keys;
    for (const SettingRow& row : kSettingRows)
        if (std::visit([&](auto field) { return Differ(a, b, field); }, row.field)) keys += std::string(row.key) + " ";
    return keys;
}

// FormShow puts every setting of the file's table in a control and OK reads
// each one back: a setting the dialog does not edit keeps the changed value.
TEST_F(SettingsDialogTest, OkTakesEverySettingBackFromTheControlThatShowsIt) {
    Start(Dial("DEFAULT.BMP"));  // the defaults lie within every control's range
    const ClockSettings shown = Live();
    ClockSettings changed = shown;
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { ChangeBehind(changed, field); }, row.field);
    // Without this check the test would prove nothing if no field had been altered.
    ASSERT_NE(KeysThatDiffer(changed, shown), "");
    script->Then([&](TForm2& d) {
        // Overwrites only the settings part of the dialog; its controls keep showing the old
        // values. If P0X becomes one more behind the control, OK must bring the old number back,
        // and a field it fails to read arrives at the clock changed and is named below.
        static_cast<ClockSettings&>(d) = changed;
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(dialog->ModalResult(), TForm2::mrOk);
    EXPECT_EQ(KeysThatDiffer(Live(), shown), "") << "not read back from their controls";
    EXPECT_TRUE(boxes.empty());
}

// The three ways a person can leave the dialog without confirming; all must end in the same
// result.
enum class CancelBy { Button, Esc, CloseBox };

class CancelTest : public SettingsDialogTest, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(CancelTest, CancelLeavesTheClockUntouchedAndReloadsNothing) {
    Start(Dial("DEFAULT.BMP"));
    const ClockSettings before = Live();
    // The handles are kept as well as the settings, because a reload with equal settings would not
    // show in the record.
    const HBITMAP picture = clock->BmpHandle;
    const HRGN region = clock->Region;
    ASSERT_NE(picture, nullptr);
    const CancelBy way = GetParam();
    script->Then([way](TForm2& d) {
        TypeInto(d.edtFileName, Dial("shaded-24bit.bmp"));
        d.chktrns->setChecked(false);
        TypeInto(FieldOf(d.csp_ndl_h_l), QStringLiteral("90"));
        d.StartupMode = true;  // must not outlive the showing
        switch (way) {
            case CancelBy::Button: Click(d.cmd_cancel); break;
            // Sent to the field being edited, where a person's key press would land; the line edit
            // passes Esc on to the dialog.
            case CancelBy::Esc: QTest::keyClick(d.edtFileName, Qt::Key_Escape); break;
            case CancelBy::CloseBox: d.close(); break;
        }
    });
    OpenFromMenu();
    EXPECT_EQ(dialog->ModalResult(), TForm2::mrCancel);
    EXPECT_FALSE(dialog->StartupMode) << "every close clears it";
    EXPECT_EQ(Live(), before);
    EXPECT_EQ(clock->BmpHandle, picture) << "not reloaded";
    EXPECT_EQ(clock->Region, region);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelTest, ::testing::Values(CancelBy::Button, CancelBy::Esc, CancelBy::CloseBox),
                         [](const auto& info) {
                             // Google Test accepts only letters and digits in these names, and
                             // they must differ from each other.
                             switch (info.param) {
                                 case CancelBy::Button: return std::string("CancelButton");
                                 case CancelBy::Esc: return std::string("EscKey");
                                 case CancelBy::CloseBox: return std::string("CloseBox");
                             }
                             // Each of the three values returns above; this gives the function a
                             // result on the remaining path.
                             return std::string();
                         });

TEST_F(SettingsDialogTest, OkWithoutChangeStillReloadsThePicture) {
    // The file changes on disk while the dialog is open: only a fresh load
    // shows the new picture's size.
    const QString path = Copy(Dial("DEFAULT.BMP"), QStringLiteral("dial.bmp"));
    Start(path);
    ASSERT_EQ(clock->size(), QSize(200, 200));
    const ClockSettings before = Live();
    script->Then([&](TForm2& d) {
        // The name stays the same while the picture behind it changes from 200 by 200 to 220 by
        // 220, so a load skipped for an unchanged name would keep the old size.
        Copy(Dial("shaded-24bit.bmp"), QStringLiteral("dial.bmp"));
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(dialog->ModalResult(), TForm2::mrOk);
    EXPECT_EQ(Live(), before);
    EXPECT_EQ(clock->size(), QSize(220, 220));
    EXPECT_NE(clock->BmpHandle, nullptr);
    EXPECT_TRUE(boxes.empty());
}

// Linux file names are bytes. One that is not UTF-8 shows with replacement
// characters in the field; unless the user edits it, OK and Apply keep the
// stored bytes, which name the file, instead of the text.
TEST_F(SettingsDialogTest, FileNameThatIsNotUtf8IsKeptByOkAndApplyWhileNotEdited) {
    // The byte E9 starts a three-byte sequence in UTF-8, and neither "t" nor "." can continue one,
    // so the name is invalid there. Both characters also end the hex escape, not being hex digits.
    const std::string name = temp.path().toStdString() + "/dial-\xE9t\xE9.bmp";
    // Copied through std::filesystem, which passes the bytes on untouched; the way through QString
    // would lose them.
    std::filesystem::copy_file(Dial("DEFAULT.BMP").toStdString(), name);
    ClockSettings stored = ClockSettings::Defaults();
    stored.FileName = name;
    clock->Settings = stored;
    clock->show();
    script->Then([](TForm2& d) {
        // Apply comes first on purpose: the name must still count as unedited when OK reads it
        // afterwards.
        Click(d.cmd_ok2);
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    // Reports the text of each box, so a failure says what the dialog complained about.
    for (const Box& box : boxes) ADD_FAILURE() << "message box: " << box.text.toStdString();
    EXPECT_EQ(dialog->ModalResult(), TForm2::mrOk);
    EXPECT_EQ(Live().FileName, name);
    EXPECT_NE(clock->BmpHandle, nullptr);

    // Edited, the field's text is the name.
    const QString typed = Copy(Dial("DEFAULT.BMP"), QStringLiteral("typed.bmp"));
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, typed);
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(Live().FileName, typed.toStdString());
}

TEST_F(SettingsDialogTest, EnterPressesOkAndTheTypedSettingsReachTheClock) {
    Start(Dial("DEFAULT.BMP"));
    // This dial is 192 by 192, so the clock's size below shows that it was really loaded.
    const QString next = Dial("square-holes.bmp");
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, next);
        d.chktrns->setChecked(false);
        TypeInto(FieldOf(d.csp_p0x), QStringLiteral("-40"));
        TypeInto(FieldOf(d.csp_ndl_m_l), QStringLiteral("30"));
        d.cbo_ndl_s_c->setCurrentIndex(2);
        // The mark size moves in steps of 1, so one press takes the default of 2 to the 3 expected
        // below.
        QTest::keyClick(d.csp_mk_sz, Qt::Key_Up);
        // Pressed in the file name field and not on the button: the dialog has to hand it to its
        // default button.
        QTest::keyClick(d.edtFileName, Qt::Key_Return);
    });
    OpenFromMenu();
    EXPECT_EQ(Live().FileName, next.toStdString());
    EXPECT_FALSE(Live().TRNS);
    EXPECT_EQ(Live().P0X, -40);
    EXPECT_EQ(Live().M_LENGTH, 30);
    EXPECT_EQ(Live().S_COLOR, 2);
    EXPECT_EQ(Live().MK_SIZE, 3);
    EXPECT_EQ(clock->size(), QSize(192, 192));
    EXPECT_EQ(clock->Region, nullptr) << "transparency off";
}

TEST_F(SettingsDialogTest, ApplyAndOkReachTheFileAtOnceAndCancelWritesNothing) {
    Start(Dial("DEFAULT.BMP"));
    // Opens the file anew on each call, so it sees what is on disk at that moment. A key that is
    // not there gives -1.
    const auto stored = [this](const char* key) {
        return platform::TIniFile(IniPath()).ReadInteger("VELMORIN", key, -1);
    };
    script->Then([](TForm2& d) {
        TypeInto(FieldOf(d.csp_p0x), QStringLiteral("-50"));
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    // Holds only while the clock is alive, since its destruction writes the file. The start itself
    // must not have written it either.
    EXPECT_EQ(ReadIni(), "") << "Cancel wrote the settings";

    int storedAfterApply = 0;
    script->Then([&](TForm2& d) {
        TypeInto(FieldOf(d.csp_p0x), QStringLiteral("30"));
        Click(d.cmd_ok2);
        // Read while the dialog is still open, before OK can write anything, so only Apply can
        // have put it there.
        storedAfterApply = stored("P0X");
        // Changed after Apply, so finding 7 in the file shows that OK wrote it.
        TypeInto(FieldOf(d.csp_mk_sz), QStringLiteral("7"));
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(storedAfterApply, 30) << "Apply left the file as it was";
    EXPECT_EQ(stored("MK_SIZE"), 7) << "OK left the file as it was:\n" << ReadIni();
    EXPECT_EQ(stored("P0X"), 30);
}

// make is a function because the path lies in the test's temporary folder, which does not exist
// yet when the parameters are listed. what also serves as the test's name.
struct BadName {
    const char* what;
    std::function<QString(const QTemporaryDir&)> make;
};

class BadNameTest : public SettingsDialogTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(BadNameTest, OkAndApplySayTheFileIsMissingAndKeepEverythingEntered) {
    Start(Dial("DEFAULT.BMP"));
    const ClockSettings before = Live();
    const HBITMAP picture = clock->BmpHandle;
    const QString name = GetParam().make(temp);
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, name);
        TypeInto(FieldOf(d.csp_ndl_h_l), QStringLiteral("90"));
        d.cbo_mk_c->setCurrentIndex(4);
        // A refused OK must leave the dialog usable, so Apply is pressed in the same showing with
        // the same entries.
        for (QPushButton* button : {d.cmd_ok, d.cmd_ok2}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // Emptied for each button, so that the count of one belongs to the click that follows.
            boxes.clear();
            Click(button);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("ファイルが存在しません。"));
            EXPECT_EQ(boxes[0].caption, QStringLiteral("画像の選択"));
            // Compared whole: with no MB_YESNO among the flags this is a plain message, and no
            // answer has to be queued.
            EXPECT_EQ(boxes[0].flags, MB_ICONERROR);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            EXPECT_EQ(d.edtFileName->text(), name);
            EXPECT_EQ(d.csp_ndl_h_l->Value(), 90);
            EXPECT_EQ(d.cbo_mk_c->currentIndex(), 4);
        }
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    EXPECT_EQ(Live(), before) << "nothing was taken over";
    EXPECT_EQ(clock->BmpHandle, picture);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BadNameTest,
    ::testing::Values(
        BadName{"Missing", [](const QTemporaryDir& t) { return t.filePath(QStringLiteral("nowhere.bmp")); }},
        BadName{"Empty", [](const QTemporaryDir&) { return QString(); }},
        BadName{"Folder", [](const QTemporaryDir& t) { return t.path(); }},
        // Exists, but reading it would wait for a writer for ever.
        BadName{"Pipe",
                [](const QTemporaryDir& t) {
                    const QString pipe = t.filePath(QStringLiteral("pipe.bmp"));
                    // encodeName gives the name as the bytes the file system uses, which is what
                    // mkfifo takes.
                    EXPECT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
                    return pipe;
                }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SettingsDialogTest, ApplyTakesEffectAtOnceAndCancelDoesNotUndoIt) {
    Start(Dial("DEFAULT.BMP"));
    const QString next = Dial("shaded-24bit.bmp");
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, next);
        TypeInto(FieldOf(d.csp_ndl_h_l), QStringLiteral("80"));
        Click(d.cmd_ok2);
        // Checked inside the step, while the dialog is open, to show that Apply does not wait for
        // the dialog to close.
        EXPECT_TRUE(d.isVisible()) << "Apply never closes the dialog";
        EXPECT_EQ(Live().FileName, next.toStdString());
        EXPECT_EQ(Live().H_LENGTH, 80);
        EXPECT_EQ(clock->size(), QSize(220, 220));
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    EXPECT_EQ(Live().FileName, next.toStdString());
    EXPECT_EQ(Live().H_LENGTH, 80);
    EXPECT_EQ(clock->size(), QSize(220, 220));
    EXPECT_NE(clock->BmpHandle, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogTest, ANameTypedBackAfterApplyIsTheNameOkTakes) {
    Start(Dial("DEFAULT.BMP"));
    // A copy, because Apply is about to change the clock's own record.
    const std::string first = Live().FileName;
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, Dial("square-holes.bmp"));
        Click(d.cmd_ok2);
        // The text is again the one the dialog opened with, but Apply has stored another name
        // since. Comparing with the opening text would take this for unedited and keep the wrong
        // dial.
        TypeInto(d.edtFileName, QString::fromStdString(first));
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(Live().FileName, first);
    EXPECT_EQ(clock->size(), QSize(200, 200)) << "the first dial is loaded again";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogTest, ApplyThenOkLoadsThePictureTwice) {
    Start(Dial("DEFAULT.BMP"));
    const QString path = Copy(Dial("square-holes.bmp"), QStringLiteral("dial.bmp"));
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, path);
        Click(d.cmd_ok2);
        EXPECT_EQ(clock->size(), QSize(192, 192)) << "loaded by Apply";
        // Swapped between the two clicks: 192 by 192 shows the load by Apply, 220 by 220 the
        // separate one by OK.
        Copy(Dial("shaded-24bit.bmp"), QStringLiteral("dial.bmp"));
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(clock->size(), QSize(220, 220)) << "loaded again by OK";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogTest, ApplyWithAFileThatIsNoPictureSaysSoAndLeavesTheClockWithoutOne) {
    Start(Dial("DEFAULT.BMP"));
    const QString bad = NotABmp();
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        Click(d.cmd_ok2);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("画像の読込に失敗しました。"));
        EXPECT_EQ(boxes[0].caption, QStringLiteral("画像の読込"));
        // Asks for the error icon alone and leaves other flags open, unlike the checks that
        // compare the whole value.
        EXPECT_EQ(boxes[0].flags & MB_ICONERROR, MB_ICONERROR);
        EXPECT_TRUE(d.isVisible()) << "open for another try";
        EXPECT_EQ(clock->BmpHandle, nullptr);
        EXPECT_EQ(clock->Region, nullptr);
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
    EXPECT_EQ(boxes.size(), 1u) << "a cancelled dialog asks no recovery question";
    EXPECT_EQ(Live().FileName, bad.toStdString()) << "the failed settings stay";
    // The failed load drops the picture and its region but does not resize the window.
    EXPECT_EQ(clock->size(), QSize(200, 200)) << "the previous picture's size";
    EXPECT_TRUE(clock->isVisible());
}

// ---- The menu's recovery loop ------------------------------------------------

TEST_F(SettingsDialogTest, MenuRecoveryNoReopensWithTheFailedSettingsUntilAPictureLoads) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    Start(Dial("DEFAULT.BMP"));
    const QString bad = Suite("q/rgb24jpeg.bmp");  // a BMP the reader does not take
    const QString good = Dial("round-rle8.bmp");
    // One answer is enough for two failures, because only the second box is a question.
    answers = {IDNO};
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        Click(d.cmd_ok2);  // fails: a plain message
        Click(d.cmd_ok);   // fails again: the recovery question
    });
    // Runs when the No has reopened the dialog; the showing count of 2 below confirms it.
    script->Then([&](TForm2& d) {
        EXPECT_EQ(d.edtFileName->text(), bad) << "shows the settings that failed";
        EXPECT_TRUE(d.cmd_ok2->isEnabled()) << "Apply stays on in the menu's loop";
        TypeInto(d.edtFileName, good);
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    EXPECT_EQ(script->Shown(), 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("画像の読込に失敗しました。"));
    EXPECT_EQ(boxes[1].text, kAskAbort);
    EXPECT_EQ(boxes[1].caption, QStringLiteral("画像の読込"));
    EXPECT_EQ(boxes[1].flags, MB_ICONERROR | MB_YESNO);
    EXPECT_EQ(Live().FileName, good.toStdString());
    EXPECT_NE(clock->BmpHandle, nullptr);
    EXPECT_TRUE(clock->isVisible());
}

TEST_F(SettingsDialogTest, MenuRecoveryYesEndsTheProgram) {
    Start(Dial("DEFAULT.BMP"));
    const QString bad = NotABmp();
    // The same reply the hook gives to an unexpected question, but queued here, so it counts as
    // expected.
    answers = {IDYES};
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        Click(d.cmd_ok);
    });
    OpenFromMenu();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kAskAbort);
    EXPECT_FALSE(clock->isVisible()) << "the clock window was closed";
    EXPECT_EQ(Live().FileName, bad.toStdString()) << "the failed settings are written at exit";
}

TEST_F(SettingsDialogTest, MenuRecoveryCancelEndsTheLoopWithTheClockWithoutAPicture) {
    Start(Dial("DEFAULT.BMP"));
    const QString bad = NotABmp();
    // One reply only: if the cancelled second showing led to another question, the hook would
    // report it as unexpected.
    answers = {IDNO};
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        Click(d.cmd_ok);
    });
    script->Then([](TForm2& d) { Click(d.cmd_cancel); });
    OpenFromMenu();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(clock->isVisible());
    EXPECT_EQ(clock->BmpHandle, nullptr);
}

// ---- The start-up recovery ---------------------------------------------------

TEST_F(SettingsDialogTest, StartupRecoveryYesEndsTheProgramBeforeAnyDialog) {
    // Queued before Start, which asks the question while it is showing the clock.
    answers = {IDYES};
    Start(temp.filePath(QStringLiteral("missing.bmp")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kAskAbort);
    EXPECT_EQ(boxes[0].flags, MB_ICONERROR | MB_YESNO);
    // Gives a close that is still waiting in the event loop the chance to run before the window is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(clock->isVisible());
    EXPECT_EQ(script->Shown(), 0);
}

TEST_F(SettingsDialogTest, StartupRecoveryNoThenCancelLeavesTheClockAtItsLayoutSize) {
    answers = {IDNO};
    // Moved before its first showing, so the dialog's position below can only come from the clock.
    clock->move(25, 35);
    script->Then([](TForm2& d) {
        EXPECT_FALSE(d.cmd_ok2->isEnabled()) << "no Apply in the start-up recovery";
        EXPECT_TRUE(d.StartupMode);
        EXPECT_EQ(d.pos(), QPoint(25, 35));
        Click(d.cmd_cancel);
    });
    Start(temp.filePath(QStringLiteral("missing.bmp")));
    EXPECT_EQ(script->Shown(), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(dialog->StartupMode);
    EXPECT_TRUE(clock->isVisible());
    // No picture was ever loaded to give a size, so the window keeps the one from its layout.
    EXPECT_EQ(clock->size(), QSize(TForm1::kLayoutWidth, TForm1::kLayoutHeight));
    EXPECT_EQ(clock->BmpHandle, nullptr);
    EXPECT_EQ(clock->Region, nullptr);
}

// A session that ends while the dialog waits for a person: the dialog ends,
// no further question or dialog opens, and the clock closes.
TEST_F(SettingsDialogTest, TerminationSignalEndsTheStartupRecoveryAndClosesTheClock) {
    CloseOnTerminationSignals(*clock);
    // Answers the question that leads to the dialog. A second question after the signal would find
    // the queue empty and fail.
    answers = {IDNO};
    script->Then([](TForm2& d) {
        // raise() runs the handler at once, on this thread, but the dialog closes through the
        // event loop. qWaitFor keeps that loop going until the dialog is hidden, for at most 5
        // seconds.
        std::raise(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 5000)) << "the dialog stayed open";
    });
    Start(temp.filePath(QStringLiteral("missing.bmp")));
    EXPECT_TRUE(ModalLoopsEnded());
    EXPECT_EQ(script->Shown(), 1) << "the recovery went on after the signal";
    EXPECT_EQ(boxes.size(), 1u) << "a question came after the signal";
    // The clock may close later than the dialog, so this waits as well instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->isVisible(); }, 5000)) << "the clock stayed open";
}

TEST_F(SettingsDialogTest, TerminationSignalEndsTheDialogOpenedFromTheMenu) {
    CloseOnTerminationSignals(*clock);
    Start(Dial("DEFAULT.BMP"));
    const ClockSettings before = Live();
    script->Then([](TForm2& d) {
        // No such file exists. Had the signal confirmed the dialog, the message about a missing
        // file would be in boxes.
        TypeInto(d.edtFileName, QStringLiteral("typed but never confirmed.bmp"));
        std::raise(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 5000)) << "the dialog stayed open";
    });
    OpenFromMenu();
    EXPECT_EQ(dialog->ModalResult(), TForm2::mrCancel);
    EXPECT_EQ(Live(), before) << "a signal cancels, it does not confirm";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->isVisible(); }, 5000)) << "the clock stayed open";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogTest, StartupRecoveryAsksAgainAfterEveryFailedPictureUntilOneLoads) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    const QString bad = NotABmp();
    const QString good = Suite("g/pal4.bmp");
    // One No for the picture missing at the start, one for the file of notes typed in the first
    // step.
    answers = {IDNO, IDNO};
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        Click(d.cmd_ok);
    });
    script->Then([&](TForm2& d) {
        EXPECT_FALSE(d.cmd_ok2->isEnabled()) << "set again before every retry";
        EXPECT_EQ(d.edtFileName->text(), bad);
        TypeInto(d.edtFileName, good);
        Click(d.cmd_ok);
    });
    Start(temp.filePath(QStringLiteral("missing.bmp")));
    EXPECT_EQ(script->Shown(), 2);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Live().FileName, good.toStdString());
    // The size of the picture loaded last, not the layout size the clock had while it was without
    // one.
    EXPECT_EQ(clock->size(), QSize(127, 64));
    EXPECT_NE(clock->BmpHandle, nullptr);
    EXPECT_FALSE(dialog->StartupMode);

    // From the menu afterwards, Apply is on again.
    script->Then([](TForm2& d) {
        // The start-up recovery had switched Apply off, and that must not carry over into a later
        // showing.
        EXPECT_TRUE(d.cmd_ok2->isEnabled());
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
}

// ---- The clock goes on --------------------------------------------------------

TEST_F(SettingsDialogTest, ClockKeepsTickingWhileTheDialogIsOpen) {
    const QString bad = NotABmp();
    Start(Dial("DEFAULT.BMP"));
    script->Then([&](TForm2& d) {
        TypeInto(d.edtFileName, bad);
        // The load fails with a plain message, so no answer is needed. The count below then shows
        // that the clock asks for the time even with no picture.
        Click(d.cmd_ok2);  // no picture from here on
        const int before = timeReads;
        // With one tick a second, 2300 ms holds at least two wherever between ticks the wait
        // begins, with 300 ms to spare. qWait keeps events running, so the dialog's loop does not
        // have to.
        QTest::qWait(2300);
        EXPECT_GE(timeReads - before, 2) << "a face composed every second";
        Click(d.cmd_cancel);
    });
    OpenFromMenu();
}

}  // namespace

// Has its own main because these tests run under VelmorinApplication instead of a plain
// QApplication.
int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed. A
    // platform set by the caller is kept, so the tests can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmorinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorin"));
    ::testing::InitGoogleTest(&argc, argv);
    // The application object lives until this returns, so it outlasts every window the tests
    // create.
    return RUN_ALL_TESTS();
}
