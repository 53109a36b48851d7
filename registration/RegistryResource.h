// A class's registry script, carried as a resource of the library and run with the library's own
// path as the replacement named "Module".
#pragma once

#include "../module/ModuleState.h"
#include "../platform/win32.h"
#include "ReplacementMap.h"

// Runs script resource `resourceId` (type "REGISTRY") of the library whose record is `state`:
// registering writes its entries, unregistering removes them. The interpreter's HRESULT, or the
// failure of reading the resource.
HRESULT ApplyRegistryResource(const ModuleState* state, WORD resourceId, BOOL registering);

// The updateRegistry of a class whose entries are this library's script resource `resourceId`;
// the library's path reaches the script through the record of this process.
template <WORD resourceId>
HRESULT UpdateFromScriptResource(BOOL registering) {
  return ApplyRegistryResource(activeModule, resourceId, registering);
}

// Copies `text` into `quoted` with every single quote written twice; `quoted` holds at least
// 2 * lstrlenW(text) + 1 units.
void DoubleSingleQuotes(LPCWSTR text, LPWSTR quoted);

// Opens `modulePath` once more as data, reads resource `resourceId` of type `typeName` and runs
// its text through the interpreter with `replacements`. A failed resource call gives the HRESULT
// of the thread's last error; the data handle is freed on every path.
HRESULT RunRegistryResource(const ReplacementMap& replacements, LPCWSTR modulePath, WORD resourceId,
                            LPCWSTR typeName, BOOL registering);
