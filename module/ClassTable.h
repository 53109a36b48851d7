// The class table of the DLL, which the product supplies (ClassTable.cpp at the top of the
// sources) and the module record points at from process attach on.
#pragma once

#include "ModuleState.h"

extern ObjectMapEntry objectMap[];
