// The clock window's side of the settings dialog: the exchange of settings
// with the dialog it was given and the two loops that recover from a picture
// that fails to load.
#include "ConfigExchange.h"

#include "Unit1.h"
#include "Unit2.h"
#include "above_its_owner.h"
#include "message_box.h"
#include "window_manager.h"

#include <QCoreApplication>

namespace {

const char kLoadFailedAskAbort[] = QT_TRANSLATE_NOOP("ConfigExchange", "画像の読込に失敗しました。\n中断しますか。");

}  // namespace

bool AskAbortAfterFailedLoad(QWidget* parent) {
    return MessageBox(parent, QCoreApplication::translate("ConfigExchange", kLoadFailedAskAbort),
                      TForm2::Text(TForm2::kLoadCaption), MB_ICONERROR | MB_YESNO) == IDYES;
}

int TForm1::ConfigDialog(bool takeOnly, bool startupMode) {
    if (!settingsDialog_) settingsDialog_ = &buildSettingsDialog_();
    TForm2& dialog = *settingsDialog_;
    if (!takeOnly) {
        static_cast<ClockSettings&>(dialog) = *this;
        dialog.OnApply = [this](const ClockSettings& settings) { return TakeSettings(settings); };
        dialog.FindPicture = [this](const std::string& name) { return PictureFile(name); };
        // The clock's position as the X server has it (Qt's can lag behind).
        const QPoint at = ScreenPosition(this);
        dialog.move(at.x(), at.y());
        const AboveItsOwner above(dialog, this);
        if (dialog.ShowModal(startupMode) != TForm2::mrOk) return 0;
    }
    return TakeSettings(dialog);
}

int TForm1::TakeSettings(const ClockSettings& settings) {
    static_cast<ClockSettings&>(*this) = settings;
    // Kept even when the picture then fails: the dialog shows them again,
    // and they are what the user chose.
    SaveSettings();
    FreeImage();
    const int result = LoadImage();
    RepaintNow();  // whatever the result: a failed load leaves the face without its picture
    return result;
}

void TForm1::mnuConfClick() {
    int result = ConfigDialog(false);
    while (result != 0) {
        if (AskAbortAfterFailedLoad(this)) {
            close();
            break;
        }
        // The dialog now shows the settings that failed: they were taken over
        // before the load.
        result = ConfigDialog(false);
    }
}

void RecoverFromFailedStart(TForm1& clock) {
    int result = 1;
    while (result != 0) {
        if (AskAbortAfterFailedLoad(&clock)) {
            // The window is still being shown: close it once the loop runs.
            QMetaObject::invokeMethod(&clock, &QWidget::close, Qt::QueuedConnection);
            break;
        }
        result = clock.ConfigDialog(false, /*startupMode=*/true);
    }
}
