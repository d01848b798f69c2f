// The font height of the forms' layouts.
#pragma once

class QWidget;

// The layouts are designed in pixels; a .ui file can only give fonts in points.
inline constexpr int kFormFontPixels = 12;

// Gives the form its layout's font family at the forms' pixel height.
void SetFormFont(QWidget& form);
