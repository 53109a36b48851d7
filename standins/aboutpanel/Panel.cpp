#include "Panel.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <cstdio>

#include "GeneralPage.h"
#include "SheetReport.h"

namespace {

constexpr int kMaxPages = 16;

struct PageList {
  HPROPSHEETPAGE pages[kMaxPages];
  int count = 0;
};

// IShellPropSheetExt::AddPages hands each page here; a full list refuses it, and the extension
// then destroys the page itself.
BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM context) {
  PageList* list = reinterpret_cast<PageList*>(context);
  if (list->count >= kMaxPages) return FALSE;
  list->pages[list->count++] = page;
  return TRUE;
}

}  // namespace

std::string GuidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

Panel::Panel() { LockPanelModule(); }

Panel::~Panel() {
  if (banner_) DeleteObject(banner_);
  UnlockPanelModule();
}

STDMETHODIMP Panel::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IAboutPanel)) return E_NOINTERFACE;
  *out = static_cast<IAboutPanel*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) Panel::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) Panel::Release() {
  LONG refs = InterlockedDecrement(&refs_);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

STDMETHODIMP Panel::SetBitmap(HBITMAP banner, DWORD reserved) {
  calls_.push_back("SetBitmap " + std::string(banner ? "bitmap" : "null") + " " + std::to_string(reserved));
  if (banner_ && banner_ != banner) DeleteObject(banner_);
  banner_ = banner;
  return S_OK;
}

STDMETHODIMP Panel::SetProperty(LPCSTR name, LPCSTR value) {
  if (!name) return E_POINTER;
  std::string text = value ? value : "";
  calls_.push_back("SetProperty " + std::string(name) + " = " + text);
  for (auto& property : properties_) {
    if (property.first == name) {
      property.second = text;
      return S_OK;
    }
  }
  properties_.emplace_back(name, text);
  return S_OK;
}

STDMETHODIMP Panel::AddExtension(const CLSID* extension) {
  if (!extension) return E_POINTER;
  calls_.push_back("AddExtension " + GuidText(*extension));
  extensions_.push_back(*extension);
  return S_OK;
}

std::string Panel::Property(const char* name) const {
  for (const auto& property : properties_) {
    if (property.first == name) return property.second;
  }
  return "";
}

STDMETHODIMP Panel::Show(HWND parent, DWORD reserved) {
  calls_.push_back(std::string("Show ") + (parent ? "window" : "null") + " " + std::to_string(reserved));
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);

  BeginSheetReport(this);
  PageList list;
  HPROPSHEETPAGE general = CreateGeneralPage(this);
  if (!general) {
    EndSheetReport(-1, GetLastError());
    return E_FAIL;
  }
  list.pages[list.count++] = general;

  // The extensions stay alive until the sheet has closed; a class that is not installed is skipped.
  std::vector<IShellPropSheetExt*> loaded;
  extensionResults_.clear();
  for (const CLSID& clsid : extensions_) {
    IShellPropSheetExt* extension = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellPropSheetExt,
                                  reinterpret_cast<void**>(&extension));
    char status[64];
    if (FAILED(hr) || !extension) {
      std::snprintf(status, sizeof(status), "not installed (0x%08lX)", static_cast<unsigned long>(hr));
    } else {
      int before = list.count;
      hr = extension->AddPages(AddPage, reinterpret_cast<LPARAM>(&list));
      std::snprintf(status, sizeof(status), "%d page(s), AddPages 0x%08lX", list.count - before,
                    static_cast<unsigned long>(hr));
      loaded.push_back(extension);
    }
    extensionResults_.push_back(GuidText(clsid) + ": " + status);
  }

  std::string caption = "About " + Property("Name");
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_NOAPPLYNOW | PSH_USECALLBACK;
  header.hwndParent = parent;
  header.hInstance = PanelModuleInstance();
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(list.count);
  header.phpage = list.pages;
  header.pfnCallback = SheetCallback;
  INT_PTR shown = PropertySheetA(&header);
  EndSheetReport(shown, GetLastError());
  for (IShellPropSheetExt* extension : loaded) extension->Release();
  return shown < 0 ? E_FAIL : S_OK;
}
