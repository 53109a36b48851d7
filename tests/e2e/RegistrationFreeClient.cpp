// A C++ client of ZAVAbout's side-by-side assembly: it creates the class by CLSID and by each
// ProgID and reads its type information, with nothing registered. Exit code 0 when every check
// holds; each failure prints what was seen.
//   RegistrationFreeClient <expected path of ZAVAbout.dll>
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <initializer_list>

namespace {

const CLSID kClass = {0x6A1D4E22, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Creates the class and checks that its type information is IZAVExtension's.
int CreateAndDescribe(const CLSID& clsid, const char* how) {
  IDispatch* dispatch = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (hr != S_OK || !dispatch) {
    std::printf("CoCreateInstance %s: 0x%08lX\n", how, static_cast<unsigned long>(hr));
    return 1;
  }
  ITypeInfo* info = nullptr;
  BSTR name = nullptr;
  hr = dispatch->GetTypeInfo(0, 0x0409, &info);
  if (hr == S_OK) hr = info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  int failures = hr == S_OK && name && lstrcmpW(name, L"IZAVExtension") == 0 ? 0 : 1;
  if (failures) std::printf("the type information %s is not IZAVExtension's (0x%08lX)\n", how, static_cast<unsigned long>(hr));
  SysFreeString(name);
  if (info) info->Release();
  dispatch->Release();
  return failures;
}

int Run(const char* expectedPath) {
  int failures = CreateAndDescribe(kClass, "by CLSID");
  for (const wchar_t* progId : {L"ZAVAbout.ZAVExtension.1", L"ZAVAbout.ZAVExtension"}) {
    CLSID fromProgId = {};
    HRESULT hr = CLSIDFromProgID(progId, &fromProgId);
    if (hr != S_OK) {
      std::printf("CLSIDFromProgID(%ls): 0x%08lX\n", progId, static_cast<unsigned long>(hr));
      ++failures;
      continue;
    }
    // Windows gives the class's CLSID; Wine 8 gives the alias its activation context keeps for
    // the ProgID, which creates the same class.
    if (!IsEqualCLSID(fromProgId, kClass) && !RunningUnderWine()) {
      std::printf("CLSIDFromProgID(%ls) is not the class's CLSID\n", progId);
      ++failures;
    }
    failures += CreateAndDescribe(fromProgId, "by ProgID");
  }
  char loaded[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("ZAVAbout.dll"), loaded, MAX_PATH);
  if (lstrcmpiA(loaded, expectedPath) != 0) {
    std::printf("the DLL that COM loaded is %s\n", loaded);
    ++failures;
  }
  if (failures == 0) std::printf("created ZAVExtension by CLSID and by both ProgIDs from %s\n", loaded);
  return failures ? 4 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: RegistrationFreeClient <path of ZAVAbout.dll>\n");
    return 1;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  int code = Run(argv[1]);
  CoUninitialize();
  return code;
}
