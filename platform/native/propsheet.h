// COMCTL32 property-sheet pages and the shell's IShellPropSheetExt for the native build.
#pragma once

#include "com.h"
