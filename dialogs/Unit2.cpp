#include "dialogs/Unit2.h"
