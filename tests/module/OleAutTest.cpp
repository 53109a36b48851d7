// The first-use binding of OLEAUT32: the functions answer as the platform's own, a binding that
// cannot be made is a failure, and the library's reference is kept for the life of the process.
#include <gtest/gtest.h>

#include "module/Holders.h"
#include "module/LastError.h"
#include "module/OleAut.h"
#include "platform/testhooks.h"
#include "support/HResult.h"
#include "support/LoadedLibrary.h"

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

#ifndef _WIN32
TEST(OleAutBinding, MissingFunctionIsAFailureAndIsBoundLater) {
  LoadedLibrary library;
  testhooks::FailCall("GetProcAddress", 1);
  ULONG value = 7;
  HRESULT hr = oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value);
  testhooks::ClearFaults();
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(value, 7u);
  EXPECT_HR(oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value), S_OK);
  EXPECT_EQ(value, 1u);
}

TEST(OleAutBinding, MissingLibraryIsTheLoadersFailure) {
  LoadedLibrary library;
  testhooks::FailCall("LoadLibraryA", 1);
  ULONG value = 0;
  HRESULT hr = oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value);
  testhooks::ClearFaults();
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_HR(oleaut::VarUI4FromStr(L"1", 0x0409, 0, &value), S_OK) << "the library is loaded once it can be";
}

// A loader that does not know LOAD_LIBRARY_SEARCH_SYSTEM32 rejects it with ERROR_INVALID_PARAMETER:
// the library then names oleaut32.dll by its full path in the system directory, never by its bare
// name, so a system directory that cannot be read is a failure.
TEST(OleAutBinding, LoaderWithoutSearchFlagsLoadsByTheSystemDirectorysFullPath) {
  LoadedLibrary library;
  testhooks::SetLoaderKnowsSearchFlags(false);
  testhooks::FailCall("GetSystemDirectoryA", 1);
  ULONG value = 7;
  HRESULT hr = oleaut::VarUI4FromStr(L"42", 0x0409, 0, &value);
  EXPECT_STREQ(testhooks::LastFailedOpportunity(), "GetSystemDirectoryA");
  testhooks::ClearFaults();
  EXPECT_HR(hr, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)) << std::hex << hr;
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(GetModuleHandleA("oleaut32.dll"), nullptr);

  // The module keeps the name it was loaded under: the system directory's, not a bare name's.
  testhooks::SetSystemDirectory("C:\\WinNT\\System32");
  hr = oleaut::VarUI4FromStr(L"42", 0x0409, 0, &value);
  testhooks::SetLoaderKnowsSearchFlags(true);
  EXPECT_HR(hr, S_OK) << std::hex << hr;
  EXPECT_EQ(value, 42u);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("oleaut32.dll"), path, MAX_PATH);
  EXPECT_STREQ(path, "C:\\WinNT\\System32\\oleaut32.dll");
}

// An ITypeInfo handed to a client lives in oleaut32.dll and holds no lock on the library, so the
// reference outlives the library's detach; the next load of the library takes one more.
TEST(OleAutBinding, DetachKeepsTheReferenceForTheProcess) {
  long before = testhooks::ReadCounters().loadedModules;
  {
    LoadedLibrary library;
    Bstr text(oleaut::SysAllocString(L"x"));
    EXPECT_EQ(testhooks::ReadCounters().loadedModules, before + 2) << "ZAVAbout.dll and oleaut32.dll";
  }
  EXPECT_EQ(testhooks::ReadCounters().loadedModules, before + 1) << "oleaut32.dll stays";
  EXPECT_NE(GetModuleHandleA("oleaut32.dll"), nullptr);
  {
    LoadedLibrary library;
    Bstr text(oleaut::SysAllocString(L"x"));
    EXPECT_NE(text.get(), nullptr) << "bound afresh after the detach";
  }
  EXPECT_EQ(testhooks::ReadCounters().loadedModules, before + 2);
}
#endif

}  // namespace
