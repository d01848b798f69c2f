// An edit field with up and down buttons that holds an integer, read and
// written through Value as the settings dialog expects of it.
#pragma once

#include <QSpinBox>

class TCSpinEdit : public QSpinBox {
public:
    explicit TCSpinEdit(QWidget* parent = nullptr);

    // The number in the field, clamped into the range; a text that is no
    // number reads as the minimum.
    int Value() const;
    // Shows the number clamped into the range.
    void SetValue(int value) { setValue(value); }
};
