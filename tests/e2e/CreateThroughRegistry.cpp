// A C++ client of the registered class: COM finds ZAVAbout.dll through the class's registry
// entries alone. Exit code 0 when every check holds; each failure prints what was seen.
//   CreateThroughRegistry <expected path of ZAVAbout.dll>
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <cstdio>

namespace {

const CLSID kClass = {0x6A1D4E22, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};

int Check(bool holds, const char* what, HRESULT hr = S_OK) {
  if (holds) return 0;
  std::printf("%s (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  return 1;
}

int Run(const char* expectedPath) {
  CLSID fromProgId = {};
  HRESULT hr = CLSIDFromProgID(L"ZAVAbout.ZAVExtension.1", &fromProgId);
  if (Check(hr == S_OK && IsEqualCLSID(fromProgId, kClass), "CLSIDFromProgID", hr)) return 2;

  IDispatch* dispatch = nullptr;
  hr = CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (Check(hr == S_OK && dispatch, "CoCreateInstance", hr)) return 3;

  int failures = 0;
  char loaded[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("ZAVAbout.dll"), loaded, MAX_PATH);
  failures += Check(lstrcmpiA(loaded, expectedPath) == 0, "the DLL that COM loaded is not the registered one");
  if (failures) std::printf("loaded: %s\n", loaded);

  ITypeInfo* info = nullptr;
  hr = dispatch->GetTypeInfo(0, 0x0409, &info);
  failures += Check(hr == S_OK, "GetTypeInfo", hr);
  if (info) {
    BSTR name = nullptr;
    hr = info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    failures += Check(hr == S_OK && name && lstrcmpW(name, L"IZAVExtension") == 0, "the type is not IZAVExtension", hr);
    SysFreeString(name);
    info->Release();
  }
  IShellPropSheetExt* extension = nullptr;
  hr = dispatch->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&extension));
  failures += Check(hr == S_OK, "QueryInterface(IShellPropSheetExt)", hr);
  if (extension) extension->Release();
  dispatch->Release();
  if (failures == 0) std::printf("created ZAVExtension from %s\n", loaded);
  return failures ? 4 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: CreateThroughRegistry <path of ZAVAbout.dll>\n");
    return 1;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  int code = Run(argv[1]);
  CoUninitialize();
  return code;
}
