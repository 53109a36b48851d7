// The library's one COM class: a property-sheet extension that adds the module list page.
// IZAVExtension is dual and adds nothing to IDispatch, whose methods come from the type library.
#pragma once

#include "../module/InterfaceTable.h"
#include "../module/TypeInfoDispatch.h"
#include "../platform/win32.h"

struct IZAVExtension : IDispatch {};

// The class part of the object: its two interfaces, their methods beyond IUnknown, and its
// interface table. StandaloneObject and AggregatedObject add IUnknown and the one slot.
class ZAVExtension : public IZAVExtension, public IShellPropSheetExt {
 public:
  static const InterfaceTableEntry interfaceTable[];
  static TypeInfoCache typeInfo;

  ZAVExtension() = default;
  ZAVExtension(const ZAVExtension&) = delete;
  ZAVExtension& operator=(const ZAVExtension&) = delete;

  // IDispatch, from the registered type library ZAVABOUTLib 1.0.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) override;
  STDMETHODIMP Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

  // Creates the module list page and offers it; a page the callback refuses is destroyed at
  // once. S_OK in every case.
  STDMETHODIMP AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) override;
  // Replaces nothing: S_OK.
  STDMETHODIMP ReplacePage(UINT pageId, LPFNSVADDPROPSHEETPAGE replaceWith, LPARAM lParam) override;
};

// The instanceCreator of the class-table row: standalone, or aggregated when `outer` is set.
HRESULT CreateZAVExtension(IUnknown* outer, REFIID iid, void** out);
// The classInitTerm of the row: the page's binding of version.dll is forgotten.
void ZAVExtensionInitTerm(BOOL starting);
