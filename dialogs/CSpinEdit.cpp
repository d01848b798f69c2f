#include "dialogs/CSpinEdit.h"

#include <algorithm>

TCSpinEdit::TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // Leaving a field that holds no number, or one out of range, shows the
    // number Value reads rather than the previous one.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TCSpinEdit::Value() const {
    // Read from the text, not value(): a field being typed in may hold an
    // unfinished number that the box has not taken yet.
    bool ok = false;
    const int typed = locale().toInt(cleanText(), &ok);
    if (!ok) return minimum();
    // Clamped, so a number typed out of range never reaches the settings.
    return std::clamp(typed, minimum(), maximum());
}
