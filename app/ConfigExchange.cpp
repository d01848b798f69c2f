// The clock window's side of the settings dialog.
#include "app/Unit1.h"

int TForm1::ConfigDialog(bool) { return 0; }

void TForm1::mnuConfClick() {}
