#include "ClassCategories.h"

#include "../module/Holders.h"

HRESULT UpdateClassCategories(const CLSID* classId, const CategoryMapEntry* map, BOOL registering) {
  if (!map) return S_OK;
  InterfacePtr<ICatRegister> manager;
  // Without the manager the categories are simply not recorded.
  if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                              manager.put_void())))
    return S_OK;
  for (const CategoryMapEntry* entry = map; entry->kind != 0; ++entry) {
    // The manager takes an array it may write to; give it a copy of the map's constant GUID.
    CATID category = *entry->category;
    bool implemented = entry->kind == 1;
    if (registering) {
      HRESULT hr = implemented ? manager->RegisterClassImplCategories(*classId, 1, &category)
                               : manager->RegisterClassReqCategories(*classId, 1, &category);
      if (FAILED(hr)) return hr;
    } else if (implemented) {
      manager->UnRegisterClassImplCategories(*classId, 1, &category);
    } else {
      manager->UnRegisterClassReqCategories(*classId, 1, &category);
    }
  }
  return S_OK;
}
