// The first-use binding of OLEAUT32: the functions answer as the platform's own, a binding that
// cannot be made is a failure, and the library's reference is kept for the life of the process.
#include <gtest/gtest.h>

#include "module/Holders.h"
#include "module/LastError.h"
#include "module/OleAut.h"
#include "platform/testhooks.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#ifdef _WIN32
#include "support/ChildProcess.h"
#endif

namespace {

TEST(OleAutBinding, AnswersAsThePlatformFunctions) {
  LoadedLibrary library;
  ULONG value = 0;
  EXPECT_HR(oleaut::VarUI4FromStr(L"4294967295", 0x0409, 0, &value), S_OK);
  EXPECT_EQ(value, 4294967295u);
  EXPECT_TRUE(FAILED(oleaut::VarUI4FromStr(L"4294967296", 0x0409, 0, &value)));
  EXPECT_TRUE(FAILED(oleaut::VarUI4FromStr(L"x", 0x0409, 0, &value)));

  Bstr text(oleaut::SysAllocString(L"Keldrun"));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(oleaut::SysStringLen(text.get()), 7u);
  EXPECT_EQ(oleaut::SysStringLen(nullptr), 0u);

  // Found by its bare name in the system directory.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("oleaut32.dll"), path, MAX_PATH);
  EXPECT_EQ(lstrcmpiA(path, "C:\\windows\\system32\\oleaut32.dll"), 0) << path;
}

// Only the low 16 bits of the code survive, in the Win32 facility, whatever the high bits were.
TEST(LastErrorConversion, FoldsEveryCodeIntoTheWin32Facility) {
  const struct {
    DWORD code;
    DWORD expected;
  } kCases[] = {
      {0, 0},
      {ERROR_PROC_NOT_FOUND, 0x8007007F},
      {0x0001000E, 0x8007000E},
      {0x20000005, 0x80070005},
      {0xC0000135, 0x80070135},
      {0x8007000E, 0x8007000E},
  };
  for (const auto& c : kCases) {
    SetLastError(c.code);
    EXPECT_EQ(HResultFromLastError(), static_cast<HRESULT>(c.expected)) << std::hex << "last error 0x" << c.code;
  }
}

#ifdef _WIN32
// The real DLL in a process that nothing else ties to oleaut32: the FreeLibrary calls that
// oleaut32 takes to go after the library came and went are the same after 1 and 100 cycles.
TEST(OleAutBinding, OleAutIsHeldOnceHoweverOftenTheLibraryComesAndGoes) {
  const std::string command = "\"" + WindowsPath(ZAV_LIBRARY_CYCLES) + "\" ";
  const int once = RunAndWait(command + "1 \"" + ProductDllPath() + "\"");
  const int often = RunAndWait(command + "100 \"" + ProductDllPath() + "\"");
  EXPECT_GT(once, 0) << "the child's report: 0 is no reference at all, negative a failed step";
  EXPECT_EQ(often, once) << "FreeLibrary calls after 100 cycles against after 1";
}
#else
// An ITypeInfo handed to a client lives in oleaut32.dll and holds no lock on the library, so
// oleaut32 outlives the library's detach. It is pinned, so however often the library comes and
// goes, oleaut32 is held once: the same after one load of the library as after a hundred.
TEST(OleAutBinding, OleAutIsHeldOnceHoweverOftenTheLibraryComesAndGoes) {
  long before = testhooks::ReadCounters().loadedModules;
  for (int cycle = 1; cycle <= 100; ++cycle) {
    {
      LoadedLibrary library;
      Bstr text(oleaut::SysAllocString(L"x"));
      ASSERT_NE(text.get(), nullptr) << "bound afresh after the detach, cycle " << cycle;
      ASSERT_EQ(testhooks::ReadCounters().loadedModules, before + 2) << "ZAVAbout.dll and oleaut32.dll, cycle " << cycle;
    }
    ASSERT_EQ(testhooks::ReadCounters().loadedModules, before + 1) << "oleaut32.dll stays, cycle " << cycle;
    ASSERT_NE(GetModuleHandleA("oleaut32.dll"), nullptr);
  }
}
#endif

TEST(OleAutBinding, MissingFunctionIsAFailureAndIsBoundLater) {
  NeedsLayerHooks("its failing calls", [&](auto) {
    LoadedLibrary library;
    // oleaut32 bound first, so that the fault hits the function's own look-up.
    EXPECT_EQ(oleaut::SysStringLen(nullptr), 0u);
    testhooks::FailCall("GetProcAddress", 1);
    ULONG value = 7;
    HRESULT hr = oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value);
    testhooks::ClearFaults();
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(value, 7u);
    EXPECT_HR(oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value), S_OK);
    EXPECT_EQ(value, 1u);
  });
}

TEST(OleAutBinding, MissingLibraryIsTheLoadersFailure) {
  NeedsLayerHooks("its failing calls", [&](auto) {
    LoadedLibrary library;
    testhooks::FailCall("LoadLibraryA", 1);
    ULONG value = 0;
    HRESULT hr = oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value);
    testhooks::ClearFaults();
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_HR(oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value), S_OK) << "the library is loaded once it can be";
  });
}

// Where kernel32 offers no GetModuleHandleExA, the library keeps the reference of its first load
// instead: oleaut32 never goes while a client may still hold its type information.
TEST(OleAutBinding, WithoutThePinTheFirstReferenceIsKept) {
  NeedsLayerHooks("a kernel32 without GetModuleHandleExA", [&](auto) {
    const testhooks::ModuleExport kNoExports[] = {{nullptr, nullptr}};
    testhooks::RegisterNativeModule("kernel32.dll", nullptr, kNoExports, nullptr);
    long before = testhooks::ReadCounters().loadedModules;
    {
      LoadedLibrary library;
      Bstr text(oleaut::SysAllocString(L"x"));
      EXPECT_NE(text.get(), nullptr);
    }
    const testhooks::ModuleExport kKernelExports[] = {
        {"GetModuleHandleExA", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetModuleHandleExA))},
        {nullptr, nullptr},
    };
    testhooks::RegisterNativeModule("kernel32.dll", nullptr, kKernelExports, nullptr);
    EXPECT_EQ(testhooks::ReadCounters().loadedModules, before + 1) << "the first load's reference";
    HMODULE oleAut = GetModuleHandleA("oleaut32.dll");
    ASSERT_NE(oleAut, nullptr);
    EXPECT_TRUE(FreeLibrary(oleAut));
    EXPECT_EQ(GetModuleHandleA("oleaut32.dll"), nullptr) << "one reference, not pinned";
  });
}

}  // namespace
