// A program that loads ZAVAbout.dll and unloads it again, a given number of times, each time
// letting the library bind oleaut32 (its IDispatch asks for the type information), and then
// counts how many FreeLibrary calls oleaut32 takes to go. It imports nothing that loads oleaut32
// itself, so the count is the library's alone; 1000 means "still there": pinned.
//   LibraryCycles CYCLES PATH\ZAVAbout.dll
// Exit code: the count, or -1 for a usage error and -2 for a step that failed (printed).
#include <windows.h>
#include <oaidl.h>

#include <cstdio>
#include <cstdlib>

namespace {

const CLSID kClass = {0x6A1D4E22, 0x85C3, 0x4B7E, {0x9F, 0x02, 0x3C, 0x8D, 0x71, 0xA5, 0xB6, 0x40}};
const IID kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr int kPinned = 1000;

int Fail(const char* what) {
  std::printf("%s (error %lu)\n", what, static_cast<unsigned long>(GetLastError()));
  return -2;
}

// One load and unload; the type information's answer does not matter, only that it was asked.
bool Cycle(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (!library) return false;
  typedef HRESULT(WINAPI * GetClassObject)(REFCLSID, REFIID, void**);
  GetClassObject getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void (*)()>(GetProcAddress(library, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  IDispatch* dispatch = nullptr;
  bool ok = getClassObject && SUCCEEDED(getClassObject(kClass, kClassFactory, reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateInstance(nullptr, kDispatch, reinterpret_cast<void**>(&dispatch)));
  if (dispatch) {
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(dispatch->GetTypeInfo(0, 0x0409, &info))) info->Release();
    dispatch->Release();
  }
  if (factory) factory->Release();
  FreeLibrary(library);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return -1;
  int cycles = std::atoi(argv[1]);
  if (GetModuleHandleA("oleaut32.dll")) return Fail("oleaut32.dll is loaded before the library is");
  for (int i = 0; i < cycles; ++i) {
    if (!Cycle(argv[2])) return Fail("a load of the library or its object failed");
  }
  if (GetModuleHandleA("ZAVAbout.dll")) return Fail("ZAVAbout.dll is still loaded");
  int frees = 0;
  for (HMODULE oleAut; frees < kPinned && (oleAut = GetModuleHandleA("oleaut32.dll")) != nullptr; ++frees) {
    FreeLibrary(oleAut);
  }
  std::printf("%d cycles: oleaut32.dll took %d FreeLibrary calls%s\n", cycles, frees,
              frees == kPinned ? " and stays: pinned" : "");
  return frees;
}
