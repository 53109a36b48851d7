// The real DLL in one process for many rounds under Wine: class objects, instances and pages
// made and released again and again, registration applied and removed again and again. Nothing
// may accumulate: DllCanUnloadNow comes back to S_OK, the process's handle count and private
// memory stay flat, and the registry ends as it began.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "product/Identifiers.h"
#include "platform/win32.h"
#include "support/HResult.h"
// psapi.h needs windows.h before it.
#include <psapi.h>

#include "support/ChildProcess.h"
#include "support/LoadedLibrary.h"
#include "support/Platform.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* NoArgumentFunction)();

struct ProcessUsage {
  DWORD handles;
  SIZE_T privateBytes;
};

// Wine answers GetProcessHandleCount with 0. Its handle table hands out the lowest free slot, so
// there the value of a fresh handle stands in for the count: it rises only while handles leak.
DWORD HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(probe);
  return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(probe) / 4);
}

// The committed private bytes: PagefileUsage, which Wine fills where it leaves PrivateUsage 0.
ProcessUsage ReadUsage() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return ProcessUsage{HandleCount(), counters.PagefileUsage};
}

// The real DLL, loaded by the platform's loader alone (not the test program's linked copy).
class RealDll {
 public:
  RealDll() : module_(LoadLibraryA(ProductDllPath().c_str())) {}
  ~RealDll() {
    if (module_) FreeLibrary(module_);
  }
  RealDll(const RealDll&) = delete;
  RealDll& operator=(const RealDll&) = delete;

  HMODULE module() const { return module_; }
  template <class Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// Takes every page it is offered and destroys it again, as a property sheet that closes would.
BOOL CALLBACK TakePage(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}

// One round of what the About-box component does with the class; the number of pages it got.
int UseTheClassOnce(GetClassObjectFunction getClassObject) {
  IClassFactory* factory = nullptr;
  if (FAILED(getClassObject(CLSID_ZAVExtension, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return -1;
  IShellPropSheetExt* extension = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, IID_IShellPropSheetExt, reinterpret_cast<void**>(&extension));
  factory->Release();
  if (FAILED(hr)) return -2;
  std::vector<HPROPSHEETPAGE> pages;
  hr = extension->AddPages(TakePage, reinterpret_cast<LPARAM>(&pages));
  extension->Release();
  for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
  return SUCCEEDED(hr) ? static_cast<int>(pages.size()) : -3;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// HKEY_CLASSES_ROOT as `reg export` writes it.
std::string ExportClassesRoot(const std::string& file) {
  std::string windowsFile = WindowsPath(file);
  EXPECT_EQ(RunAndWait("reg.exe export HKCR \"" + windowsFile + "\" /y"), 0) << "reg export to " << windowsFile;
  return ReadWholeFile(windowsFile);
}

// Growth allowed between the early and the late reading: the heap grows in steps of its own.
constexpr SIZE_T kPrivateBytesSlack = 512 * 1024;

// Prints both readings and checks that neither handles nor committed bytes grew between them.
void ExpectFlat(const char* what, const ProcessUsage& early, const ProcessUsage& late) {
  std::printf("%s: handles %lu -> %lu, private bytes %lu -> %lu\n", what, static_cast<unsigned long>(early.handles),
              static_cast<unsigned long>(late.handles), static_cast<unsigned long>(early.privateBytes),
              static_cast<unsigned long>(late.privateBytes));
  EXPECT_LE(late.handles, early.handles) << what << ": handles grew from " << early.handles << " to " << late.handles;
  EXPECT_LE(late.privateBytes, early.privateBytes + kPrivateBytesSlack)
      << what << ": private bytes grew from " << early.privateBytes << " to " << late.privateBytes;
}

TEST(Soak, ClassObjectsInstancesAndPagesLeaveNothingBehind) {
  RealDll dll;
  ASSERT_NE(dll.module(), nullptr) << GetLastError();
  auto getClassObject = dll.Export<GetClassObjectFunction>("DllGetClassObject");
  auto canUnloadNow = dll.Export<NoArgumentFunction>("DllCanUnloadNow");
  ASSERT_TRUE(getClassObject && canUnloadNow);

  ProcessUsage early = {};
  for (int round = 1; round <= 1000; ++round) {
    ASSERT_EQ(UseTheClassOnce(getClassObject), 1) << "round " << round;
    ASSERT_HR(canUnloadNow(), S_OK) << "round " << round;
    // The first hundred rounds let the platform's caches (comctl32, the heap) settle.
    if (round == 100) early = ReadUsage();
  }
  ExpectFlat("rounds 100 to 1000", early, ReadUsage());
}

TEST(Soak, RegistrationRoundsLeaveTheRegistryAsItWas) {
  RealDll dll;
  ASSERT_NE(dll.module(), nullptr) << GetLastError();
  auto registerServer = dll.Export<NoArgumentFunction>("DllRegisterServer");
  auto unregisterServer = dll.Export<NoArgumentFunction>("DllUnregisterServer");
  ASSERT_TRUE(registerServer && unregisterServer);

  const std::string work = std::string(ZAV_BINARY_DIR) + "/soak-registry-";
  std::string before = ExportClassesRoot(work + "before.reg");
  ASSERT_FALSE(before.empty());
  ProcessUsage early = {};
  for (int round = 1; round <= 100; ++round) {
    ASSERT_HR(registerServer(), S_OK) << "round " << round;
    ASSERT_HR(unregisterServer(), S_OK) << "round " << round;
    if (round == 10) early = ReadUsage();
  }
  ProcessUsage late = ReadUsage();
  // Wine's 32-bit oleaut32 under WoW64 keeps three handles of every RegisterTypeLib and
  // UnRegisterTypeLib pair (a program that calls only those two shows the same): there the
  // handle count is Wine's, and only the committed bytes are held to the rule.
  BOOL wow64 = FALSE;
  if (RunningUnderWine() && IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    std::printf("handles not compared: Wine's oleaut32 under WoW64 keeps handles of type-library registration\n");
    late.handles = early.handles;
  }
  ExpectFlat("registration rounds 10 to 100", early, late);
  std::string after = ExportClassesRoot(work + "after.reg");
  EXPECT_TRUE(before == after) << "HKEY_CLASSES_ROOT differs: compare " << work << "before.reg and after.reg";
}

}  // namespace
