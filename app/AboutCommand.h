// The menu's "About": the About box centred over the clock, shown modally,
// then freed.
#pragma once

class QWidget;

void ShowAboutBox(QWidget& clock);
