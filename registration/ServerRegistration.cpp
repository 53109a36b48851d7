#include "ServerRegistration.h"

#include "ClassCategories.h"
#include "ModuleTypeLibrary.h"

namespace {

// A row whose description gives a text is not registered by this library.
bool PassedOver(const ObjectMapEntry& row) { return row.description && row.description(); }

// Only a record of this layout carries categoryMap in its rows.
bool HasCategoryMaps(const ModuleState* state) { return state->size == kModuleStateSize; }

const CategoryMapEntry* CategoriesOf(const ObjectMapEntry& row) { return row.categoryMap ? row.categoryMap() : nullptr; }

}  // namespace

HRESULT RegisterClassTable(const ModuleState* state, BOOL registerTypeLibrary) {
  if (!state) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (const ObjectMapEntry* row = state->objectMap; row && row->classId; ++row) {
    if (PassedOver(*row)) continue;
    // Nothing written so far is undone: the interpreter itself removes a block that failed.
    hr = row->updateRegistry(kRegister);
    if (FAILED(hr)) return hr;
    if (HasCategoryMaps(state)) {
      hr = UpdateClassCategories(row->classId, CategoriesOf(*row), kRegister);
      if (FAILED(hr)) return hr;
    }
  }
  if (registerTypeLibrary) return RegisterModuleTypeLibrary(state);
  return hr;
}

HRESULT UnregisterClassTable(const ModuleState* state, BOOL unregisterTypeLibrary) {
  if (!state) return E_INVALIDARG;
  for (const ObjectMapEntry* row = state->objectMap; row && row->classId; ++row) {
    if (PassedOver(*row)) continue;
    row->updateRegistry(kUnregister);
    if (HasCategoryMaps(state) && row->categoryMap) UpdateClassCategories(row->classId, row->categoryMap(), kUnregister);
  }
  if (unregisterTypeLibrary) UnregisterModuleTypeLibrary(state);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return RegisterClassTable(activeModule, kWithTypeLibrary); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  UnregisterClassTable(activeModule, kWithTypeLibrary);
  return S_OK;
}
