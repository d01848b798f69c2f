#include "TextFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace {

// The settings dialog's title: translated exactly when a translation of the
// forms is installed.
const char kProbeContext[] = "TForm2";
const char kProbeText[] = "設定";

}  // namespace

bool ShowsSourceTexts() {
    return QCoreApplication::translate(kProbeContext, kProbeText) == QString::fromUtf8(kProbeText);
}

int TextWidthNeeded(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        return list->count() == 0 ? 0 : list->sizeHint().width();
    return 0;
}

void WidenForTexts(QWidget& form) {
    const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int formWidth = form.width();
    // One edge at a time, leftmost first: a control spanning an edge has
    // already widened with it when its own turn comes.
    while (true) {
        int edge = -1;
        int grow = 0;
        for (const QWidget* control : controls) {
            const int missing = TextWidthNeeded(*control) - control->width();
            if (missing <= 0) continue;
            const int right = control->x() + control->width();
            if (edge < 0 || right < edge) {
                edge = right;
                grow = missing;
            } else if (right == edge) {
                grow = std::max(grow, missing);
            }
        }
        if (edge < 0) break;
        for (QWidget* control : controls) {
            if (control->x() >= edge)
                control->move(control->x() + grow, control->y());
            else if (control->x() + control->width() >= edge)
                control->resize(control->width() + grow, control->height());
        }
        formWidth += grow;
    }
    if (formWidth != form.width()) {
        form.setMinimumWidth(formWidth);
        form.setMaximumWidth(formWidth);
        form.resize(formWidth, form.height());
    }
}
