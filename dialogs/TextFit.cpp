#include "TextFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The settings dialog's title: translated exactly when a translation of the
// forms is installed.
const char kProbeContext[] = "TForm2";
const char kProbeText[] = "設定";

// Between a push button's icon and its text, as Qt's styles draw them.
constexpr int kIconSpacing = 4;

int Missing(const QWidget& control) { return TextWidthNeeded(control) - control.width(); }

bool SameRow(const QWidget& a, const QWidget& b) {
    return a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
}

}  // namespace

bool ShowsSourceTexts() {
    return QCoreApplication::translate(kProbeContext, kProbeText) == QString::fromUtf8(kProbeText);
}

int TextWidthNeeded(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        // Its text, icon and margins: the size hint adds a minimum width that
        // the layout's narrow buttons ("...") never had.
        if (button->text().isEmpty()) return 0;
        const QStyle* style = button->style();
        int width = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        if (!button->icon().isNull()) width += button->iconSize().width() + kIconSpacing;
        return width + 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                            style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        return list->count() == 0 ? 0 : list->sizeHint().width();
    return 0;
}

void WidenForTexts(QWidget& form) {
    QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Windows of their own (the file chooser) are not part of the layout.
    controls.removeIf([](const QWidget* control) { return control->isWindow(); });
    if (controls.isEmpty()) return;
    const auto rightOf = [](const QWidget* control) { return control->x() + control->width(); };
    const auto rightmost = [&] { return rightOf(*std::ranges::max_element(controls, {}, rightOf)); };
    const int margin = form.width() - rightmost();
    // One edge at a time, leftmost first: a control spanning an edge has
    // already widened with it when its own turn comes.
    while (true) {
        QWidget* first = nullptr;
        for (QWidget* control : controls)
            if (Missing(*control) > 0 && (!first || rightOf(control) < rightOf(first))) first = control;
        if (!first) break;
        const int edge = rightOf(first);
        int grow = 0;
        bool rowGoesOn = false;
        for (const QWidget* control : controls) {
            if (rightOf(control) == edge) grow = std::max(grow, Missing(*control));
            if (control->x() >= edge && SameRow(*control, *first)) rowGoesOn = true;
        }
        if (!rowGoesOn) {
            // The last of its row: it takes the room it needs and nothing moves.
            first->resize(first->width() + Missing(*first), first->height());
            continue;
        }
        for (QWidget* control : controls) {
            if (control->x() >= edge)
                control->move(control->x() + grow, control->y());
            else if (rightOf(control) >= edge)
                control->resize(control->width() + grow, control->height());
        }
    }
    const int width = std::max(form.width(), rightmost() + margin);
    if (width != form.width()) {
        form.setMinimumWidth(width);
        form.setMaximumWidth(width);
        form.resize(width, form.height());
    }
}
