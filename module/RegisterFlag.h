// The register flag of a class row's updateRegistry, of the registry-script walk and of the
// category step, by name.
#pragma once

#include "../platform/win32.h"

constexpr BOOL kRegister = TRUE;
constexpr BOOL kUnregister = FALSE;
