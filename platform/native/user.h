// USER32 windows and dialogs, and COMCTL32 property sheets and list views, for the native build.
#pragma once

#include "base.h"
