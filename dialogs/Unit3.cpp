#include "dialogs/Unit3.h"
