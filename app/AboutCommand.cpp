// The menu's "About": the About box centred over the clock.
#include "app/Unit1.h"

void TForm1::mnuAboutClick() {}
