// The settings dialog: edits a copy of the clock's appearance settings, which
// the clock window hands over before showing it and takes back on OK or Apply.
#pragma once

#include "ClockSettings.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class TCSpinEdit;
namespace Ui { class TForm2; }

class TForm2 : public QDialog, public ClockSettings {
    Q_OBJECT

public:
    // Modal results: a button's result becomes the dialog's when it is
    // pressed; the dialog closes as soon as the result is not mrNone.
    enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    // Builds the controls of the layout; the first showing does it. A clock
    // that is never configured so never pays for the dialog's widgets, fonts
    // and file chooser (about 10 MiB, a third of the whole program).
    void BuildControls();
    bool ControlsBuilt() const { return built_; }
    void setVisible(bool visible) override;

    // Controls of the layout (dialogs/Unit2.ui), owned by the dialog; null
    // until BuildControls. FormShow fills the settings' controls and OK and
    // Apply read them through kSettingControls, a row per setting (Unit2.cpp).
    QLineEdit* edtFileName = nullptr;
    TCSpinEdit* csp_p0x = nullptr;
    TCSpinEdit* csp_p0y = nullptr;
    QPushButton* Button1 = nullptr;
    QComboBox* cbo_ndl_h_c = nullptr;
    TCSpinEdit* csp_ndl_h_l = nullptr;
    QComboBox* cbo_ndl_m_c = nullptr;
    TCSpinEdit* csp_ndl_m_l = nullptr;
    QComboBox* cbo_ndl_s_c = nullptr;
    TCSpinEdit* csp_ndl_s_l = nullptr;
    QComboBox* cbo_mk_c = nullptr;
    TCSpinEdit* csp_mk_l = nullptr;
    TCSpinEdit* csp_mk_sz = nullptr;
    QPushButton* cmd_ok = nullptr;
    QPushButton* cmd_cancel = nullptr;
    QCheckBox* chktrns = nullptr;
    QPushButton* cmd_ok2 = nullptr;
    QFileDialog* OpenDialog = nullptr;

    // True while the dialog is open for the start-up recovery: Apply is off.
    bool StartupMode = false;

    // What Apply gives the settings its controls hold: the owner takes them
    // and loads the picture; 1 when the picture failed.
    std::function<int(const ClockSettings&)> OnApply;

    // The file a picture name opens, as the owner looks for it; the name
    // itself when unset.
    std::function<std::string(const std::string&)> FindPicture;

    // Shows the dialog and waits until it closes; its modal result. The
    // start-up recovery shows it with Apply off.
    int ShowModal(bool startupMode = false);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    static void FillColorList(QComboBox* list);
    void FormShow();
    void cmd_okClick();
    void cmd_ok2Click();
    void Button1Click();
    void FormClose();

    // What the dialog shows its messages with, as Text() translates them.
    static constexpr const char* kFileMissing = QT_TRANSLATE_NOOP("TForm2", "ファイルが存在しません。");
    // Also the file chooser's title.
    static constexpr const char* kChooseCaption = QT_TRANSLATE_NOOP("TForm2", "画像の選択");
    static constexpr const char* kLoadFailed = QT_TRANSLATE_NOOP("TForm2", "画像の読込に失敗しました。");
    static constexpr const char* kLoadCaption = QT_TRANSLATE_NOOP("TForm2", "画像の読込");
    static QString Text(const char* message);

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadControls();
    // The name the field stands for: the stored bytes while the field shows
    // them unedited (a name that is not UTF-8 cannot round-trip through the
    // field's text), otherwise the text as typed.
    std::string FileNameInField() const;
    std::string PictureFileInField() const;  // where FindPicture finds it
    void Press(int buttonResult, void (TForm2::*handler)());

    std::unique_ptr<Ui::TForm2> ui_;
    bool built_ = false;
    int modalResult_ = mrNone;
    ClockSettings shown_;  // what the controls showed when FormShow filled them or OK or Apply read them
};

// The program's one settings dialog, set by main(); the clock window is
// given it by reference.
extern TForm2* Form2;
