#include "DisplayAboutBox.h"

#include "../module/Holders.h"
#include "../product/Identifiers.h"
#include "../module/ModuleState.h"
#include "../resources/resource.h"
#include "AboutPanel.h"
#include "ProductSku.h"

namespace {

constexpr int kPropertyChars = 260;

// One property value: zero-filled, so a string that fails to load is the empty text.
struct PropertyBuffer {
  char text[kPropertyChars] = {};
};

// Loads string `id` into its own buffer and hands it to the component; the buffer outlives Show.
void SetStringProperty(IAboutPanel* panel, HINSTANCE instance, UINT id, LPCSTR name, PropertyBuffer& value) {
  LoadStringA(instance, id, value.text, kPropertyChars);
  panel->SetProperty(name, value.text);
}

}  // namespace

extern "C" int WINAPI DisplayAboutBox(HWND parent) {
  InterfacePtr<IAboutPanel> panel;
  // Only a successful initialisation (S_OK or S_FALSE) is balanced by CoUninitialize.
  const HRESULT init = CoInitialize(nullptr);
  int result = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_AboutPanel, nullptr, CLSCTX_INPROC_SERVER, IID_IAboutPanel,
                                 panel.put_void())) &&
      panel) {
    const HINSTANCE instance = activeModule->instance;
    PropertyBuffer sku, name, phone, website, version;
    if (!ReadProductSku(sku.text)) LoadStringA(instance, IDS_DEFAULT_SKU, sku.text, kPropertyChars);
    panel->SetProperty("SKU", sku.text);
    // The component may keep the bitmap for as long as it likes; the launcher never deletes it.
    panel->SetBitmap(LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_BANNER)), 0);
    SetStringProperty(panel.get(), instance, IDS_PRODUCT_NAME, "Name", name);
    SetStringProperty(panel.get(), instance, IDS_SUPPORT_PHONE, "Support.PhoneNum", phone);
    SetStringProperty(panel.get(), instance, IDS_SUPPORT_WEBSITE, "Support.WebSite", website);
    SetStringProperty(panel.get(), instance, IDS_DISPLAY_VERSION, "DisplayVersion", version);
    panel->AddExtension(&CLSID_ZAVExtension);
    panel->AddExtension(&CLSID_MakerPageExtension);
    panel->Show(parent, 0);
    // The component goes before COM is uninitialised below.
    panel.reset();
    result = 1;
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}
