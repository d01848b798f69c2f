#include "CSpinEdit.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// The layout's spin edits are 41 pixels wide, sized for the platform's thin
// arrows. The desktop styles' wider buttons, with a Gothic stand-in font,
// leave room for two digits only, and 100 shows as "10". Narrower buttons
// give the field back what three digits need.
class NarrowSpinButtons : public QProxyStyle {
public:
    static constexpr int kButtonWidth = 11;
    static constexpr int kFrame = 2;

    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control != CC_SpinBox || !qstyleoption_cast<const QStyleOptionSpinBox*>(option))
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect all = option->rect;
        const int buttonsLeft = all.width() - kFrame - kButtonWidth;
        const int middle = all.height() / 2;
        QRect rect;
        switch (part) {
        case SC_SpinBoxUp: rect = QRect(buttonsLeft, kFrame, kButtonWidth, middle - kFrame); break;
        case SC_SpinBoxDown: rect = QRect(buttonsLeft, middle, kButtonWidth, all.height() - middle - kFrame); break;
        case SC_SpinBoxEditField: rect = QRect(kFrame, kFrame, buttonsLeft - kFrame, all.height() - 2 * kFrame); break;
        default: return QProxyStyle::subControlRect(control, option, part, widget);
        }
        return visualRect(option->direction, all, rect);
    }
};

QStyle* SpinEditStyle() {
    // One for all spin edits, over whatever style the application runs with.
    static QStyle* const style = [] {
        auto* s = new NarrowSpinButtons(QStyleFactory::create(QApplication::style()->name()));
        s->setParent(qApp);
        return s;
    }();
    return style;
}

}  // namespace

TCSpinEdit::TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setStyle(SpinEditStyle());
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
