// A COM client that imports ole32 alone and so never loads oleaut32.dll itself: it creates the
// registered class, takes its type information, releases the object and lets COM unload the
// library, then calls the type information it still holds. That type information lives in
// oleaut32.dll, which only the library's own reference keeps loaded by then. Exit code 0 when
// every step holds, 3 after a fault; each failure prints what was seen.
//   LeanClient
#include <windows.h>
#include <objbase.h>

#include <cstdio>

namespace {

const CLSID kClass = {0x6A1D4E22, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};
const IID kInterface = {0x6A1D4E21, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};
const IID kDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A fault, such as a call into a library that is no longer mapped, ends the run with a report
// instead of waiting for a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
  std::printf("unhandled exception 0x%08lX at %p\n", static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode),
              fault->ExceptionRecord->ExceptionAddress);
  std::fflush(stdout);
  ExitProcess(3);
  return EXCEPTION_EXECUTE_HANDLER;
}

int Fail(const char* what, HRESULT hr = S_OK) {
  std::printf("%s (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  return 1;
}

int Run() {
  if (GetModuleHandleA("oleaut32.dll")) return Fail("oleaut32.dll is loaded before the library is");
  IDispatch* dispatch = nullptr;
  HRESULT hr = CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr) || !dispatch) return Fail("CoCreateInstance", hr);
  ITypeInfo* info = nullptr;
  hr = dispatch->GetTypeInfo(0, 0x0409, &info);
  dispatch->Release();
  if (FAILED(hr) || !info) return Fail("GetTypeInfo", hr);

  // Nothing holds the library now: DllCanUnloadNow answers S_OK and COM unloads it at once.
  CoFreeUnusedLibraries();
  if (GetModuleHandleA("ZAVAbout.dll")) return Fail("COM did not unload ZAVAbout.dll");

  TYPEATTR* attributes = nullptr;
  hr = info->GetTypeAttr(&attributes);
  if (FAILED(hr) || !attributes) return Fail("GetTypeAttr after the library was unloaded", hr);
  bool same = IsEqualGUID(attributes->guid, kInterface) != 0;
  info->ReleaseTypeAttr(attributes);
  info->Release();
  if (!same) return Fail("the type information is not that of IZAVExtension");
  std::printf("the type information answered after ZAVAbout.dll was unloaded\n");
  return 0;
}

}  // namespace

int main() {
  SetUnhandledExceptionFilter(ReportFault);
  if (FAILED(CoInitialize(nullptr))) return 1;
  int code = Run();
  CoUninitialize();
  return code;
}
