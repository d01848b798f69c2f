// Room for translated texts in a form laid out in pixels for the source
// texts: the same arrangement, widened only where a text needs it.
#pragma once

class QWidget;

// Whether the forms show their source texts (no translation is installed):
// their layouts were made for those and are kept exactly.
bool ShowsSourceTexts();

// The width a control needs to show its whole text; 0 for one without text.
int TextWidthNeeded(const QWidget& control);

// Widens each of the form's controls (its direct children) whose text needs
// more room. What lies right of the widened control, in any row, moves right
// by as much and what spans across it widens with it, so columns stay
// aligned; the last control of a row simply widens. The form widens as far
// as its controls now reach. Heights stay.
void WidenForTexts(QWidget& form);
