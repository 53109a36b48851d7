// The class table of the DLL, which the product supplies (product/ClassTable.cpp) and the module
// record points at from process attach on.
#pragma once

#include "ModuleState.h"

extern ObjectMapEntry objectMap[];
