#include "ZAVExtension.h"

#include "../module/ClassInstance.h"
#include "../product/Identifiers.h"
#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "ModulePage.h"
#include "VersionLibrary.h"

const InterfaceTableEntry ZAVExtension::interfaceTable[] = {
    {&IID_IZAVExtension, InterfacePosition<ZAVExtension, IZAVExtension>(), kInterfaceAtPosition},
    {&IID_IDispatch, InterfacePosition<ZAVExtension, IZAVExtension>(), kInterfaceAtPosition},
    {&IID_IShellPropSheetExt, InterfacePosition<ZAVExtension, IShellPropSheetExt>(), kInterfaceAtPosition},
    {nullptr, 0, kEndOfTable},
};

TypeInfoCache ZAVExtension::typeInfo = {&IID_IZAVExtension, &LIBID_ZAVABOUTLib, 1, 0, nullptr, nullptr, 0};

STDMETHODIMP ZAVExtension::GetTypeInfoCount(UINT* count) { return DispatchGetTypeInfoCount(count); }

STDMETHODIMP ZAVExtension::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) {
  return DispatchGetTypeInfo(&typeInfo, index, lcid, out);
}

STDMETHODIMP ZAVExtension::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) {
  return DispatchGetIDsOfNames(&typeInfo, names, count, lcid, dispids);
}

STDMETHODIMP ZAVExtension::Invoke(DISPID dispid, REFIID, LCID lcid, WORD flags, DISPPARAMS* parameters,
                                  VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  return DispatchInvoke(&typeInfo, static_cast<IZAVExtension*>(this), dispid, lcid, flags, parameters, result,
                        exception, argumentError);
}

STDMETHODIMP ZAVExtension::AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) {
  PROPSHEETPAGEA page = {};
  page.dwSize = PROPSHEETPAGEA_V2_SIZE;  // up to the header subtitle: 48 bytes on i686
  // The property sheet raises lockCount while the page exists, so the library stays loaded while
  // ModulePageProc may still run, also after this object is gone.
  page.dwFlags = PSP_USEREFPARENT;
  page.hInstance = activeModule->instance;
  page.pszTemplate = MAKEINTRESOURCEA(IDD_MODULE_PAGE);
  page.pfnDlgProc = ModulePageProc;
  page.pcRefParent = reinterpret_cast<UINT*>(&activeModule->lockCount);
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
  if (!handle) return S_OK;
  if (!addPage(handle, lParam)) DestroyPropertySheetPage(handle);
  return S_OK;
}

STDMETHODIMP ZAVExtension::ReplacePage(UINT, LPFNSVADDPROPSHEETPAGE, LPARAM) { return S_OK; }

HRESULT CreateZAVExtension(IUnknown* outer, REFIID iid, void** out) {
  return CreateClassInstance<ZAVExtension>(outer, iid, out);
}

// At attach there is nothing bound yet; at detach the binding is forgotten, so that a library
// loaded again binds afresh.
void ZAVExtensionInitTerm(BOOL) { UnbindVersion(); }
