// The clock window's side of the settings dialog: the exchange of settings
// with the dialog it was given, and the questions after a picture that fails
// to load.
#pragma once

#include "ClockSettings.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;
class TForm1;
class TForm2;

// "画像の読込に失敗しました。\n中断しますか。": true when the answer is Yes.
bool AskAbortAfterFailedLoad(QWidget* parent);

// The start-up recovery, for TForm1::StartupRecovery: asks whether to abort
// and otherwise opens the settings dialog, until a picture loads, the answer
// is Yes (the program ends) or the dialog is cancelled.
void RecoverFromFailedStart(TForm1& clock);

// The settings dialog (Form2) as the clock opens it over itself.
class SettingsExchange {
public:
    using Take = std::function<int(const ClockSettings&)>;
    using FindPicture = std::function<std::string(const std::string&)>;

    // Over `clock`; `take` takes the settings that Apply gives (1 when the
    // picture failed), `find` is the file a picture name opens.
    SettingsExchange(QWidget& clock, Take take, FindPicture find);

    // The dialog, given once by its owner; or the way to build it the first
    // time it is asked for, so that a clock that is never configured starts
    // without it.
    void SetDialog(TForm2& dialog) { dialog_ = &dialog; }
    void SetDialog(std::function<TForm2&()> build) { build_ = std::move(build); }

    // Shows `shown` and waits: the settings OK gave, nothing when cancelled.
    // The start-up recovery shows the dialog with Apply off.
    std::optional<ClockSettings> Ask(const ClockSettings& shown, bool startupMode);
    // What the dialog's controls last gave.
    const ClockSettings& Present();

private:
    TForm2& Dialog();

    QWidget& clock_;
    Take take_;
    FindPicture find_;
    TForm2* dialog_ = nullptr;
    std::function<TForm2&()> build_;  // while dialog_ is null
};
