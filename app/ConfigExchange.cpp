// The clock window's side of the settings dialog: the exchange of settings
// with Form2 and the two loops that recover from a picture that fails to load.
#include "app/ConfigExchange.h"

#include "app/Unit1.h"
#include "dialogs/Unit2.h"
#include "platform/qt/message_box.h"
#include "platform/qt/window_shape.h"

namespace {

const QString kLoadFailedAskAbort = QStringLiteral("画像の読込に失敗しました。\n中断しますか。");

bool AskAbort(TForm1& clock) {
    return MessageBox(&clock, kLoadFailedAskAbort, TForm2::kLoadCaption, MB_ICONERROR | MB_YESNO) == IDYES;
}

}  // namespace

int TForm1::ConfigDialog(bool takeOnly) {
    if (!takeOnly) {
        static_cast<ClockSettings&>(*Form2) = *this;
        // The clock's position as the X server has it (Qt's can lag behind).
        const QPoint at = ScreenPosition(this);
        Form2->move(at.x(), at.y());
        if (Form2->ShowModal() != TForm2::mrOk) return 0;
    }
    static_cast<ClockSettings&>(*this) = *Form2;
    FreeImage();
    const int result = LoadImage();
    RepaintNow();  // whatever the result: a failed load leaves the face without its picture
    return result;
}

void TForm1::mnuConfClick() {
    int result = ConfigDialog(false);
    while (result != 0) {
        if (AskAbort(*this)) {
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
        if (AskAbort(clock)) {
            // The window is still being shown: close it once the loop runs.
            QMetaObject::invokeMethod(&clock, &QWidget::close, Qt::QueuedConnection);
            break;
        }
        // Set before every showing, since each close clears it.
        Form2->StartupMode = true;
        result = clock.ConfigDialog(false);
    }
}
