// The module of the stand-in component: entry point, class object, and its own registration
// (HKCR\CLSID\{AboutPanel} with InprocServer32 and the Apartment model).
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <new>
#include <string>

#include "Panel.h"

namespace {

HINSTANCE moduleInstance = nullptr;
LONG moduleLocks = 0;

const char kClassKey[] = "CLSID\\{2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C}";

class PanelFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // The factory is static: its references keep the module loaded.
  STDMETHODIMP_(ULONG) AddRef() override {
    LockPanelModule();
    return 2;
  }
  STDMETHODIMP_(ULONG) Release() override {
    UnlockPanelModule();
    return 1;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Panel* panel = new (std::nothrow) Panel;
    if (!panel) return E_OUTOFMEMORY;
    panel->AddRef();
    HRESULT hr = panel->QueryInterface(iid, out);
    panel->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      LockPanelModule();
    } else {
      UnlockPanelModule();
    }
    return S_OK;
  }
};

PanelFactory factory;

LONG SetText(HKEY parent, const char* subKey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc;
}

}  // namespace

void LockPanelModule() { InterlockedIncrement(&moduleLocks); }
void UnlockPanelModule() { InterlockedDecrement(&moduleLocks); }
HINSTANCE PanelModuleInstance() { return moduleInstance; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    moduleInstance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_AboutPanel)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return moduleLocks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(moduleInstance, path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return SELFREG_E_CLASS;
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  if (SetText(HKEY_CLASSES_ROOT, kClassKey, nullptr, "AboutPanel Class") != ERROR_SUCCESS ||
      SetText(HKEY_CLASSES_ROOT, server.c_str(), nullptr, path) != ERROR_SUCCESS ||
      SetText(HKEY_CLASSES_ROOT, server.c_str(), "ThreadingModel", "Apartment") != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  LONG rc = RegDeleteKeyA(HKEY_CLASSES_ROOT, server.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  rc = RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey);
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  return S_OK;
}
