// The library's class table: the row of ZAVExtension and the all-null end row.
#pragma once

#include "ModuleState.h"

extern ObjectMapEntry classTable[];
