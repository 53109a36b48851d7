// What the loader offers the other parts of the native layer.
#pragma once

#include "../include/base.h"

namespace native {

// The bytes of a module's resource, or null when the module has no such resource.
const BYTE* ResourceData(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size);

}  // namespace native
