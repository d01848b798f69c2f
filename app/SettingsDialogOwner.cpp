#include "SettingsDialogOwner.h"

#include "Unit1.h"
#include "Unit2.h"

SettingsDialogOwner::SettingsDialogOwner(TForm1& clock) {
    clock.SetSettingsDialog([this, &clock]() -> TForm2& {
        if (!dialog_) {
            // The clock's own window, so that the window manager keeps it above the clock.
            dialog_ = std::make_unique<TForm2>(&clock);
            Form2 = dialog_.get();
        }
        return *dialog_;
    });
}

SettingsDialogOwner::~SettingsDialogOwner() {
    dialog_.reset();
    Form2 = nullptr;
}
