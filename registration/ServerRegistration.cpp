#include "ServerRegistration.h"

#include "ClassCategories.h"
#include "KeyOperations.h"
#include "ModuleTypeLibrary.h"
#include "RegistryViews.h"

namespace {

// A row whose description gives a text is not registered by this library.
bool PassedOver(const ObjectMapEntry& row) { return row.description && row.description(); }

// Only a record of this layout carries categoryMap in its rows.
bool HasCategoryMaps(const ModuleState* state) { return state->size == kModuleStateSize; }

const CategoryMapEntry* CategoriesOf(const ObjectMapEntry& row) { return row.categoryMap ? row.categoryMap() : nullptr; }

// Removes the class's key of this registry view alone, CLSID\{...} with all beneath it.
void RemoveClassKeyOfView(const CLSID* classId) {
  char guid[kGuidTextSize];
  if (!GuidText(*classId, guid)) return;
  char name[64];
  wsprintfA(name, "CLSID\\%s", guid);
  DeleteKeyTree(HKEY_CLASSES_ROOT, name);
}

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
  bool otherViewRegisters = false;
  for (const ObjectMapEntry* row = state->objectMap; row && row->classId; ++row) {
    if (PassedOver(*row)) continue;
    // In a 64-bit Windows the ProgID keys are one for both views: while the build of the other
    // bitness still registers the class, only this view's class key goes, and the rest of the
    // script's entries (and the categories) stay for it. The last build to go removes them.
    if (OtherViewRegistersClass(*row->classId)) {
      otherViewRegisters = true;
      RemoveClassKeyOfView(row->classId);
      continue;
    }
    row->updateRegistry(kUnregister);
    if (HasCategoryMaps(state) && row->categoryMap) UpdateClassCategories(row->classId, row->categoryMap(), kUnregister);
  }
  if (!unregisterTypeLibrary) return S_OK;
  // The TypeLib key is one for both views too: each build removes its own platform's part.
  if (otherViewRegisters) {
    UnregisterModuleTypeLibraryOfView(state);
  } else {
    UnregisterModuleTypeLibrary(state);
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return RegisterClassTable(activeModule, kWithTypeLibrary); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  UnregisterClassTable(activeModule, kWithTypeLibrary);
  return S_OK;
}
