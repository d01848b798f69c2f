// The clock window's side of the settings dialog, beyond its own members.
#pragma once

class QWidget;
class TForm1;

// "画像の読込に失敗しました。\n中断しますか。": true when the answer is Yes.
bool AskAbortAfterFailedLoad(QWidget* parent);

// The start-up recovery, for TForm1::StartupRecovery: asks whether to abort
// and otherwise opens the settings dialog, until a picture loads, the answer
// is Yes (the program ends) or the dialog is cancelled.
void RecoverFromFailedStart(TForm1& clock);
