// A COM client of the real ZAVAbout.dll under Wine: it creates ZAVExtension through COM, gets one
// page from AddPages, and is answered IDispatch from the registered type library. The class is
// registered for the test alone (InprocServer32 naming the built DLL) and removed afterwards.
#include <gtest/gtest.h>

#include "about/ModuleInventory.h"
#include "product/Identifiers.h"
#include "resources/resource.h"
#include "support/HResult.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchKey.h"
#include "support/TypeLibRegistration.h"
#include "support/ModelessSheet.h"

namespace {

const char kClassKey[] = "CLSID\\{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}";

class ClassRegistration {
 public:
  ClassRegistration() {
    HKEY key = nullptr;
    std::string server = std::string(kClassKey) + "\\InprocServer32";
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::string path = ProductDllPath();
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Apartment"), 10);
    RegCloseKey(key);
  }
  ~ClassRegistration() { RemoveTreeForTest(HKEY_CLASSES_ROOT, kClassKey); }
};

BOOL CALLBACK KeepPage(HPROPSHEETPAGE page, LPARAM lParam) {
  HPROPSHEETPAGE* kept = reinterpret_cast<HPROPSHEETPAGE*>(lParam);
  if (*kept) return FALSE;
  *kept = page;
  return TRUE;
}

TEST(ComClient, CreatesTheExtensionGetsOnePageAndDispatchesFromTheTypeLibrary) {
  ClassRegistration registration;
  RegisteredTypeLib typeLibrary;
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    void* out = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ZAVExtension, nullptr, CLSCTX_INPROC_SERVER, IID_IShellPropSheetExt, &out);
    ASSERT_HR(hr, S_OK) << std::hex << hr;
    IShellPropSheetExt* extension = static_cast<IShellPropSheetExt*>(out);
    EXPECT_NE(GetModuleHandleA("ZAVAbout.dll"), nullptr) << "COM loaded the built DLL";

    HPROPSHEETPAGE page = nullptr;
    EXPECT_HR(extension->AddPages(KeepPage, reinterpret_cast<LPARAM>(&page)), S_OK);
    ASSERT_NE(page, nullptr);
    HWND sheet = CreateModelessSheet(&page);
    ASSERT_NE(sheet, nullptr);
    HWND pageWindow = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = GetDlgItem(pageWindow, IDC_MODULE_LIST);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), kModuleCount);
    DestroyWindow(sheet);

    ASSERT_HR(extension->QueryInterface(IID_IDispatch, &out), S_OK);
    IDispatch* dispatch = static_cast<IDispatch*>(out);
    UINT count = 0;
    EXPECT_HR(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    ASSERT_HR(dispatch->GetTypeInfo(0, 0x0409, &info), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_HR(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IZAVExtension));
    EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attributes->cFuncs, 7);
    info->ReleaseTypeAttr(attributes);
    info->Release();
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"invoke")};
    DISPID id = 0;
    EXPECT_HR(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
    EXPECT_EQ(id, 0x60010003);
    dispatch->Release();
    extension->Release();
  }
  // With the object and its page gone the library answers that it may go, and COM unloads it.
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleA("ZAVAbout.dll"), nullptr);
  CoUninitialize();
}

}  // namespace
