/*
 * Sets a form's font height through a copy, keeping its other attributes.
 */
#include "FormFont.h"

#include <QFont>
#include <QWidget>

void SetFormFont(QWidget& form) {
    QFont font = form.font();
    font.setPixelSize(kFormFontPixels);
    form.setFont(font);
}
