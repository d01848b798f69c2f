// The settings dialog (Form2), built the first time the clock asks for it,
// so that a clock that is never configured starts without it.
#pragma once

#include <memory>

class TForm1;
class TForm2;

class SettingsDialogOwner {
public:
    // Gives the clock the way to the dialog; the clock outlives this owner.
    explicit SettingsDialogOwner(TForm1& clock);
    ~SettingsDialogOwner();
    SettingsDialogOwner(const SettingsDialogOwner&) = delete;
    SettingsDialogOwner& operator=(const SettingsDialogOwner&) = delete;

private:
    std::unique_ptr<TForm2> dialog_;
};
