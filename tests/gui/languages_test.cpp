// The clock in each language: what the menu, the settings dialog, the About
// box, the start-up question, the write error and Qt's own buttons and file
// chooser say, and that every layout holds its texts whole.
#include "clock_test_support.h"

#include "ConfigExchange.h"
#include "TextFit.h"
#include "UiLanguage.h"
#include "UiTranslations.h"
#include "Unit2.h"
#include "Unit3.h"
#include "exception_box.h"
#include "message_box.h"
#include "profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace clocktest {
namespace {

// A row is filled by position, so a field added, removed or moved here has to change in the three
// macros and in each spelled-out row at the same place. Neighbouring fields share a type, and a
// swap between them would still compile.
struct LanguageRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but ASCII letters and digits.
    const char* name;
    const char* lang;  // LANG; LANGUAGE, LC_ALL and LC_MESSAGES unset
    // The items from top to bottom without the separators, the & of each access key included.
    std::array<const char*, 7> menu;
    const char* dialogTitle;
    const char* pictureLabel;
    const char* hourHandLabel;
    const char* applyButton;
    const char* firstColour;
    // Without the patterns: the test appends the same list of extensions in each language.
    const char* filterName;
    const char* fileMissing;
    const char* chooseCaption;
    // The text of the question alone; its title is not compared.
    const char* askAbort;
    const char* cannotWrite;  // %1 for the path
    // Qt's own texts, from its translations where installed.
    const char* qtYes;
    const char* qtNo;
    const char* qtOk;
    const char* qtFileName;
};

// These items have no &, so the check for unique access keys passes over them.
constexpr std::array<const char*, 7> kJapaneseMenu{"About", "設定", "最前面", "通常", "最後面", "移動許可", "終了"};
constexpr std::array<const char*, 7> kEnglishMenu{"&About", "&Settings…", "Always on &Top", "&Normal",
                                                  "Always at the &Bottom", "Allow &Moving", "&Quit"};
constexpr std::array<const char*, 7> kGermanMenu{"&Über", "&Einstellungen…", "Immer im &Vordergrund", "&Normal",
                                                 "Immer im &Hintergrund", "Ver&schieben erlauben", "&Beenden"};

// Each macro expands to a whole LanguageRow, so rows that expect the same texts differ in nothing
// but the test's name and the value of LANG.
#define JAPANESE(name, lang)                                                                                      \
    LanguageRow {                                                                                                 \
        name, lang, kJapaneseMenu, "設定", "画像", "短針", "適用", "空色", "BMP, PNG, SVG FILE",                   \
            "ファイルが存在しません。", "画像の選択", "画像の読込に失敗しました。\n中断しますか。",                \
            "%1 に書き込めません", "はい(&Y)", "いいえ(&N)", "OK", "ファイル名(&N):"                               \
    }
#define ENGLISH(name, lang)                                                                                       \
    LanguageRow {                                                                                                 \
        name, lang, kEnglishMenu, "Settings", "&Image", "&Hour hand", "&Apply", "Cyan", "Pictures (BMP, PNG, SVG)", \
            "The file does not exist.", "Choose a Picture", "The picture could not be loaded.\nQuit the clock?",  \
            "Cannot write to %1", "&Yes", "&No", "OK", "File &name:"                                             \
    }
// Access keys are not always the first letter: "Immer im &Vordergrund" already takes V, so
// "Ver&schieben erlauben" uses S.
#define GERMAN(name, lang)                                                                                        \
    LanguageRow {                                                                                                 \
        name, lang, kGermanMenu, "Einstellungen", "&Bild", "&Stundenzeiger", "&Anwenden", "Cyan",                 \
            "Bilder (BMP, PNG, SVG)", "Die Datei existiert nicht.", "Bild auswählen",                             \
            "Das Bild konnte nicht geladen werden.\nDie Uhr beenden?", "%1 kann nicht geschrieben werden", "&Ja", \
            "&Nein", "OK", "Datei&name:"                                                                          \
    }

// The texts are compared exactly, access keys, ellipses and the no-break space of the French
// question included. Words of the clock and of Qt may differ within a row: the Spanish clock says
// "archivo" where Qt's chooser says "fichero".
const LanguageRow kLanguages[] = {
    // The source texts, exactly as they have always been.
    JAPANESE("C", "C"),
    JAPANESE("CUtf8", "C.UTF-8"),
    JAPANESE("Posix", "POSIX"),
    JAPANESE("Unset", nullptr),
    JAPANESE("Japanese", "ja_JP.UTF-8"),
    ENGLISH("AmericanEnglish", "en_US.UTF-8"),
    // A language without a translation.
    ENGLISH("Italian", "it_IT.UTF-8"),
    GERMAN("German", "de_DE.UTF-8"),
    GERMAN("AustrianGerman", "de_AT.UTF-8"),
    {"French", "fr_FR.UTF-8",
     {"À &propos", "&Configurer…", "Toujours au premier p&lan", "&Normal", "Toujours à l’&arrière-plan",
      "Autoriser le &déplacement", "&Quitter"},
     "Paramètres", "&Image", "&Petite aiguille", "&Appliquer", "Cyan", "Images (BMP, PNG, SVG)",
     "Le fichier n’existe pas.", "Choisir une image", "L’image n’a pas pu être chargée.\nQuitter l’horloge\u00a0?",
     "Impossible d’écrire dans %1", "&Oui", "&Non", "OK", "&Nom de fichier :"},
    {"Spanish", "es_ES.UTF-8",
     {"&Acerca de", "&Configuración…", "Siempre &encima", "&Normal", "Siempre &debajo", "Permitir &mover",
      "&Salir"},
     "Configuración", "&Imagen", "&Horario", "A&plicar", "Cian", "Imágenes (BMP, PNG, SVG)", "El archivo no existe.",
     "Elegir una imagen", "No se pudo cargar la imagen.\n¿Cerrar el reloj?", "No se puede escribir en %1", "&Sí",
     "&No", "Aceptar", "&Nombre de fichero:"},
    {"BrazilianPortuguese", "pt_BR.UTF-8",
     {"&Sobre", "&Configurações…", "Sempre &acima", "&Normal", "Sempre a&baixo", "Permitir &mover", "Sai&r"},
     "Configurações", "&Imagem", "Ponteiro das &horas", "A&plicar", "Ciano", "Imagens (BMP, PNG, SVG)",
     "O arquivo não existe.", "Escolher uma imagem", "Não foi possível carregar a imagem.\nFechar o relógio?",
     "Não é possível gravar em %1", "&Sim", "&Não", "OK", "&Nome do arquivo:"},
    {"SimplifiedChinese", "zh_CN.UTF-8",
     {"关于(&A)", "设置(&S)…", "总在最上层(&T)", "正常(&N)", "总在最下层(&B)", "允许移动(&M)", "退出(&Q)"},
     "设置", "图像(&I)", "时针(&H)", "应用(&A)", "青色", "图像 (BMP, PNG, SVG)", "文件不存在。", "选择图像",
     "无法载入图像。\n要退出时钟吗？", "无法写入 %1", "是(&Y)", "否(&N)", "确定", "文件名称(&N)："},
};

#undef JAPANESE
#undef ENGLISH
#undef GERMAN

// Puts the row's locale into the environment, as a session would, and
// installs what the program installs at start for it.
class LanguageTest : public ClockTest, public ::testing::WithParamInterface<LanguageRow> {
protected:
    // The environment has to be complete before InstallTranslations, because the language is
    // worked out from the process's locale variables at that moment.
    void SetUp() override {
        ClockTest::SetUp();
        // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG for messages, so one left
        // over from the developer's session could override the row.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        // setenv must not be given a null value; for the Unset row LANG simply stays removed by
        // the loop above.
        if (GetParam().lang) setenv("LANG", GetParam().lang, 1);
        installed_ = InstallTranslations(UiLanguage(LocaleVariables::FromProcess()));
    }
    // Back to the source texts, so that the next test in this program does not start with this
    // row's language.
    void TearDown() override {
        InstallTranslations(std::string(kSourceLanguage));
        ClockTest::TearDown();
    }
    // Qt's texts are checked where its translations are installed; English
    // needs none.
    bool QtTranslationsMissing() const {
        return !installed_.qtOwn && UiLanguage(LocaleVariables::FromProcess()) != kFallbackLanguage;
    }
    // The result of the latest installation for the row's language. The two layout tests assign it
    // again after their detour through the source language.
    InstalledTranslations installed_;
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Keeps the order of the menu and the & in the texts, so comparing the list also checks the order,
// the number of items and the access keys.
QStringList MenuItems(const QMenu& menu) {
    QStringList items;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) items << a->text();
    return items;
}

// Opens a real box with `open`, reads the texts of its buttons once it is
// shown, and presses its last button.
QStringList ButtonsOfTheBox(const std::function<void()>& open) {
    QStringList texts;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // A modal box keeps open() from returning until it is closed, so the box has to be read and
    // pressed from a timer that fires inside its event loop. The captured locals outlive that
    // loop. If open() returns without showing a box, the list stays empty and the caller's
    // comparison fails.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The box may need several ticks to appear; after 30 seconds without one the polling
            // gives up.
            if (waited.elapsed() > 30000) poll.stop();
            return;
        }
        // Stopped before the click, since another tick while the box is still closing would add
        // its texts a second time.
        poll.stop();
        for (QAbstractButton* button : box->buttons()) texts << button->text();
        // Any button will do, because the callers look at the texts and not at the answer.
        box->buttons().last()->click();
    });
    // Started before open(), which blocks.
    poll.start(10);
    open();
    // The order of the buttons follows the platform's dialog layout, so the texts are compared
    // sorted; callers expecting more than one pass their list through Sorted().
    texts.sort();
    return texts;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// A child that is missing, or is of another widget class, gives a text such as "<no Label1>". The
// comparison then fails naming the control, instead of the test crashing on a null pointer.
template <class Widget>
QString ChildText(const QWidget& form, const char* name) {
    const auto* child = form.findChild<Widget*>(QString::fromLatin1(name));
    return child ? child->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

TEST_P(LanguageTest, MenuSpeaksTheLanguage) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    QStringList expected;
    for (const char* item : GetParam().menu) expected << Text(item);
    EXPECT_EQ(MenuItems(*f.PopupMenu), expected);
}

TEST_P(LanguageTest, SettingsDialogSpeaksTheLanguage) {
    const LanguageRow& row = GetParam();
    TForm2 dialog;
    dialog.BuildControls();
    EXPECT_EQ(dialog.windowTitle(), Text(row.dialogTitle));
    EXPECT_EQ(ChildText<QLabel>(dialog, "Label1"), Text(row.pictureLabel));
    EXPECT_EQ(ChildText<QLabel>(dialog, "Label2"), Text(row.hourHandLabel));
    EXPECT_EQ(ChildText<QPushButton>(dialog, "cmd_ok2"), Text(row.applyButton));
    // The dialog is not shown in this test, so the colour list is filled by a direct call.
    TForm2::FillColorList(dialog.cbo_ndl_h_c);
    EXPECT_EQ(dialog.cbo_ndl_h_c->itemText(0), Text(row.firstColour));
    EXPECT_EQ(dialog.OpenDialog->windowTitle(), Text(row.chooseCaption));
    EXPECT_EQ(dialog.OpenDialog->nameFilters(),
              QStringList{Text(row.filterName) + QStringLiteral(" (*.bmp *.BMP *.png *.PNG *.svg *.SVG)")});
}

TEST_P(LanguageTest, DialogMessagesSpeakTheLanguage) {
    const LanguageRow& row = GetParam();
    Boxes boxes;
    TForm2 dialog;
    dialog.BuildControls();
    // A path that does not exist makes Apply report the missing file; the recorded message is the
    // title and the text joined by "|".
    dialog.edtFileName->setText(QStringLiteral("/nonexistent/dial.bmp"));
    dialog.cmd_ok2Click();
    EXPECT_EQ(boxes.messages, QStringList{Text(row.chooseCaption) + "|" + Text(row.fileMissing)});
}

TEST_P(LanguageTest, StartupQuestionSpeaksTheLanguage) {
    const LanguageRow& row = GetParam();
    {
        // The block ends the recording of boxes before the second half of the test, which needs a
        // real box on the screen to read Qt's buttons from.
        Boxes boxes;
        AskAbortAfterFailedLoad(nullptr);
        ASSERT_EQ(boxes.messages.size(), 1);
        // Takes everything after the first "|", which drops the title.
        EXPECT_EQ(boxes.messages.first().section(u'|', 1), Text(row.askAbort));
    }
    // Skips from here on, so the clock's own text above is checked even where Qt's translations
    // are missing.
    if (QtTranslationsMissing()) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(ButtonsOfTheBox([] { AskAbortAfterFailedLoad(nullptr); }), Sorted({Text(row.qtYes), Text(row.qtNo)}));
}

TEST_P(LanguageTest, WriteErrorSpeaksTheLanguage) {
    const LanguageRow& row = GetParam();
    const platform::EIniFileException error("/home/u/velmorin.INI");
    QString expected = Text(row.cannotWrite).arg(QStringLiteral("/home/u/velmorin.INI"));
    // The box ends its text with a full stop and the rows leave it out. "Cannot write to %1"
    // becomes "Cannot write to /home/u/velmorin.INI", whose last character is I, so a "." is
    // added; the dot inside the path does not count.
    if (!expected.endsWith(u'.') && !expected.endsWith(u'。')) expected += u'.';
    EXPECT_EQ(ExceptionBoxText(error), expected);
    if (QtTranslationsMissing()) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(ButtonsOfTheBox([&] { ShowException(error); }), QStringList{Text(row.qtOk)});
}

TEST_P(LanguageTest, AboutBoxSpeaksTheLanguage) {
    const LanguageRow& row = GetParam();
    // There is no skip in this test, so the button must have the right text even where Qt's
    // translations are not installed.
    TForm3 box(nullptr);
    // The box's one button says what Qt's OK buttons say in the language.
    EXPECT_EQ(box.BitBtn1->text(), Text(row.qtOk));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmorin"));
}

TEST_P(LanguageTest, FileChooserSpeaksTheLanguage) {
    const LanguageRow& row = GetParam();
    if (QtTranslationsMissing()) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    TForm2 dialog;
    dialog.BuildControls();
    // A native chooser would have no Qt label to find; fileNameLabel is the object name inside
    // Qt's own dialog.
    dialog.OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(ChildText<QLabel>(*dialog.OpenDialog, "fileNameLabel"), Text(row.qtFileName));
}

// Each control's text whole, the arrangement of the source layout kept, and
// the access keys of one window unique.
QList<QWidget*> Controls(const QWidget& form) {
    // Direct children only, which leaves out the inner parts of a control, such as the line edit
    // of an editable combo box.
    QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A child that is a window of its own has no place in the form's arrangement.
    controls.removeIf([](const QWidget* control) { return control->isWindow(); });
    return controls;
}

// Controls are matched with the source layout by object name, and at() throws for a name it does
// not hold. So each control needs a unique name that is the same in every language. The checks are
// EXPECTs, so one run reports every control that is wrong.
void ExpectHoldsItsTexts(QWidget& form, const std::map<QString, QRect>& sourceLayout) {
    const QList<QWidget*> controls = Controls(form);
    std::map<QChar, QString> keys;
    for (const QWidget* control : controls) {
        EXPECT_GE(control->width(), TextWidthNeeded(*control)) << control->objectName().toStdString() << " is cut";
        EXPECT_LE(control->geometry().right(), form.width()) << control->objectName().toStdString();
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
        // Labels and buttons share one set of keys, as they share one window; "A&plicar" gives p,
        // and lower case makes P and p the same key.
        const int amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size()) {
            const QChar key = text[amp + 1].toLower();
            // emplace leaves an existing entry alone, so on a clash keys[key] still names the
            // control that had the key first.
            EXPECT_TRUE(keys.emplace(key, text).second)
                << "access key " << QString(key).toStdString() << " of " << text.toStdString() << " is also "
                << keys[key].toStdString() << "'s";
            // A label takes no focus itself: its access key moves the focus to its buddy, and
            // without one the key does nothing.
            if (const auto* label = qobject_cast<const QLabel*>(control)) {
                EXPECT_NE(label->buddy(), nullptr) << text.toStdString() << " has a key but no control to go to";
            }
        }
        for (const QWidget* other : controls) {
            if (other == control) continue;
            const QRect a = sourceLayout.at(control->objectName());
            const QRect b = sourceLayout.at(other->objectName());
            // Controls that already overlap in the source layout may go on doing so.
            if (!a.intersects(b)) {
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << control->objectName().toStdString() << " now covers " << other->objectName().toStdString();
            }
            // Holds across rows too. If a spans 0 to 49 and b starts at 60 in the source, a may
            // grow to 69 only if b moves to 70 or beyond. The loops visit each pair both ways
            // round, so testing "left of" is enough.
            if (a.right() < b.left()) {
                EXPECT_LT(control->geometry().right(), other->geometry().left())
                    << control->objectName().toStdString() << " is no longer left of "
                    << other->objectName().toStdString();
            }
            // Longer texts may widen controls and push them sideways, but not up or down.
            EXPECT_EQ(control->y(), a.y()) << control->objectName().toStdString() << " left its row";
        }
    }
}

// Keyed by object name: two controls with the same name would leave one entry, and the other would
// drop out of the comparison.
std::map<QString, QRect> Layout(const QWidget& form) {
    std::map<QString, QRect> layout;
    for (const QWidget* control : Controls(form)) layout[control->objectName()] = control->geometry();
    return layout;
}

TEST_P(LanguageTest, SettingsDialogHoldsEveryTextInItsArrangement) {
    // SetUp has already installed the row's language. The source layout is measured first, and the
    // dialog of that measurement is gone before the row's language is installed again from the
    // unchanged environment.
    InstallTranslations(std::string(kSourceLanguage));
    std::map<QString, QRect> source;
    {
        TForm2 dialog;
        dialog.BuildControls();
        source = Layout(dialog);
    }
    installed_ = InstallTranslations(UiLanguage(LocaleVariables::FromProcess()));
    TForm2 dialog;
    dialog.BuildControls();
    dialog.show();  // the colour lists are filled
    // Rows that show the source texts must match the source layout to the pixel. The measured
    // dialog was not shown and this one is, so equality also means that showing it moves nothing.
    if (ShowsSourceTexts()) {
        EXPECT_EQ(Layout(dialog), source) << "the source layout changed";
        return;
    }
    ExpectHoldsItsTexts(dialog, source);
}

TEST_P(LanguageTest, AboutBoxHoldsEveryText) {
    // The same detour as for the settings dialog, except that the constructor alone builds this
    // box and neither box is shown.
    InstallTranslations(std::string(kSourceLanguage));
    std::map<QString, QRect> source;
    {
        TForm3 box(nullptr);
        source = Layout(box);
    }
    installed_ = InstallTranslations(UiLanguage(LocaleVariables::FromProcess()));
    TForm3 box(nullptr);
    if (ShowsSourceTexts()) {
        EXPECT_EQ(Layout(box), source) << "the source layout changed";
        return;
    }
    ExpectHoldsItsTexts(box, source);
}

TEST_P(LanguageTest, MenuAccessKeysAreUnique) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    std::map<QChar, QString> keys;
    // In the Portuguese menu "&Sobre" takes S, so "Sai&r" has to use R; the Chinese items carry
    // their Latin key in brackets, as in "退出(&Q)".
    for (const QString& item : MenuItems(*f.PopupMenu)) {
        const int amp = item.indexOf(u'&');
        if (amp < 0) continue;
        const QChar key = item[amp + 1].toLower();
        EXPECT_TRUE(keys.emplace(key, item).second) << item.toStdString() << " and " << keys[key].toStdString();
    }
}

// Runs each test of the fixture once for each row, under names such as
// Languages/LanguageTest.MenuSpeaksTheLanguage/German, which a test filter can pick.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageRow>& info) { return info.param.name; });

}  // namespace
}  // namespace clocktest
