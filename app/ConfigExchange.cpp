/*
 * Settings travel to the dialog and back through its ClockSettings base. Ask copies them in, runs
 * the dialog modally over the clock and copies them out only on OK; Apply reports through take_
 * while the dialog is still open.
 */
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

SettingsExchange::SettingsExchange(QWidget& clock, Take take, FindPicture find)
    : clock_(clock), take_(std::move(take)), find_(std::move(find)) {}

TForm2& SettingsExchange::Dialog() {
    // One of the SetDialog overloads has to be called first: with neither a dialog nor a builder,
    // the empty build_ throws std::bad_function_call.
    if (!dialog_) dialog_ = &build_();
    return *dialog_;
}

const ClockSettings& SettingsExchange::Present() { return Dialog(); }

std::optional<ClockSettings> SettingsExchange::Ask(const ClockSettings& shown, bool startupMode) {
    TForm2& dialog = Dialog();
    // Only the ClockSettings part is assigned; the rest of the dialog keeps its state.
    static_cast<ClockSettings&>(dialog) = shown;
    dialog.OnApply = take_;
    dialog.FindPicture = find_;
    // The clock's position as the X server has it (Qt's can lag behind).
    const QPoint at = ScreenPosition(&clock_);
    dialog.move(at.x(), at.y());
    const AboveItsOwner above(dialog, &clock_);
    if (dialog.ShowModal(startupMode) != TForm2::mrOk) return std::nullopt;
    return static_cast<const ClockSettings&>(dialog);
}

void RecoverFromFailedStart(TForm1& clock) {
    // Starts non-zero so that the abort question comes before the first dialog; a 0 from
    // ConfigDialog ends the loop.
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
