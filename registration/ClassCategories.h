// The component categories of a class, recorded with the platform's component-categories manager.
#pragma once

#include "../module/ModuleState.h"
#include "../platform/win32.h"

// Registers (or removes) the categories of `map` for `classId`; a null map does nothing and no
// manager is created. A manager that cannot be created is S_OK; when registering, the first
// failure of the manager is returned at once, and when removing, failures are ignored.
HRESULT UpdateClassCategories(const CLSID* classId, const CategoryMapEntry* map, BOOL registering);
