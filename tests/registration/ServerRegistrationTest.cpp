// DllRegisterServer and DllUnregisterServer against the registry: the class's entries, the type
// library's registration, and what stays when a step cannot be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "module/ClassTable.h"
#include "module/LastError.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "registration/ModuleTypeLibrary.h"
#include "registration/RegistryResource.h"
#include "registration/ServerRegistration.h"
#include "support/FaultSweep.h"
#include "support/ClassEntries.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/TypeLibRegistration.h"
#include "support/Platform.h"
#include "support/ScratchFiles.h"
#include "support/ScratchKey.h"
#include "support/RegistryDump.h"

namespace {

const std::string kClassKey = kZAVExtensionClassKey;
const std::string kTypeLibKey = "TypeLib\\{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}";
const std::string kInterfaceKey = "Interface\\{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}";
const char kAutomationProxy[] = "{00020424-0000-0000-C000-000000000046}";


// What RegisterTypeLib records for ZAVABOUTLib 1.0, locale 0, from `file` with `helpDirectory`.
std::vector<std::string> TypeLibEntries(const std::string& file, const std::string& helpDirectory) {
  const std::string& t = kTypeLibKey;
  return SortedLines({
      t,
      t + "\\1.0",
      t + "\\1.0|@=S:ZAVAbout 1.0 Type Library",
      t + "\\1.0\\0",
      t + "\\1.0\\0\\" + kTypeLibPlatformKey,
      t + "\\1.0\\0\\" + kTypeLibPlatformKey + "|@=S:" + file,
      t + "\\1.0\\FLAGS",
      t + "\\1.0\\FLAGS|@=S:0",
      t + "\\1.0\\HELPDIR",
      t + "\\1.0\\HELPDIR|@=S:" + helpDirectory,
  });
}

// The dual interface, marshalled by the automation proxy.
std::vector<std::string> InterfaceEntries() {
  const std::string& i = kInterfaceKey;
  return SortedLines({
      i,
      i + "|@=S:IZAVExtension",
      i + "\\ProxyStubClsid",
      i + "\\ProxyStubClsid|@=S:" + kAutomationProxy,
      i + "\\ProxyStubClsid32",
      i + "\\ProxyStubClsid32|@=S:" + kAutomationProxy,
      i + "\\TypeLib",
      i + "\\TypeLib|@=S:{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}",
      i + "\\TypeLib|Version=S:1.0",
  });
}

// The library declares no flags (0). LIBFLAG_FHASDISKIMAGE (8) marks a library that was read
// from a file; Wine's RegisterTypeLib, and the layer after it, record it too, so either is taken.
std::vector<std::string> TypeLibDump() {
  std::vector<std::string> lines = SortedLines(DumpTree(HKEY_CLASSES_ROOT, kTypeLibKey.c_str()));
  for (std::string& line : lines) {
    if (line == kTypeLibKey + "\\1.0\\FLAGS|@=S:8") line = kTypeLibKey + "\\1.0\\FLAGS|@=S:0";
  }
  return lines;
}

// UTF-16 text as ANSI, for comparing and printing (the layer's wchar_t is 16 bits wide, which
// the C library's wide-string functions do not expect).
std::string Narrow(LPCWSTR text) {
  char narrow[2 * MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
  return narrow;
}

// A path in UTF-16, as the type-library calls take it.
struct WideText {
  explicit WideText(const std::string& text) { MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, units, MAX_PATH); }
  WCHAR units[MAX_PATH] = {};
};

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

// The registry view of the other bitness, where there is one: the 32-bit view from a 64-bit
// process (the native layer is one), the 64-bit view from a 32-bit process under WoW64.
REGSAM OtherView() {
  if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

// Removes HKCR\key (CLSID\{...} or Interface\{...}) from a view of the other bitness.
void RemoveInView(REGSAM view, const std::string& key) {
  size_t separator = key.find('\\');
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.substr(0, separator).c_str(), 0, KEY_ALL_ACCESS | view, &parent) !=
      ERROR_SUCCESS)
    return;
  RemoveTreeForTest(parent, key.substr(separator + 1).c_str());
  RegCloseKey(parent);
}

// Every key of every class of the class table, the type library's and its interface's.
void RemoveRegistration() {
  for (const ExpectedKey& key : ExpectedKeysOfTheTable(ProductDllPath())) RemoveTreeForTest(HKEY_CLASSES_ROOT, key.key.c_str());
  for (const std::string& key : {kTypeLibKey, kInterfaceKey}) RemoveTreeForTest(HKEY_CLASSES_ROOT, key.c_str());
  // Wine's RegisterTypeLib records the interface in the other view of a 64-bit Windows too.
  if (REGSAM other = OtherView()) RemoveInView(other, kInterfaceKey);
}

bool NothingRegistered() {
  return NoneOfTheKeys(ExpectedKeysOfTheTable(ProductDllPath())) && !KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey.c_str()) &&
         !KeyExists(HKEY_CLASSES_ROOT, kInterfaceKey.c_str());
}

// Every entry of the registration of a library at `module`: each class of the class table with
// its expected entries, and the type library.
void ExpectRegisteredAt(const std::string& module) {
  ExpectKeys(ExpectedKeysOfTheTable(module));
  EXPECT_EQ(TypeLibDump(), TypeLibEntries(module, DirectoryOf(module)));
  EXPECT_EQ(SortedLines(DumpTree(HKEY_CLASSES_ROOT, kInterfaceKey.c_str())), InterfaceEntries());
}

// The names of the subkeys of a key, in enumeration order.
std::vector<std::string> SubkeysOf(HKEY parent, const char* name) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char subkey[kTestKeyNameBytes];
  for (DWORD index = 0;; ++index) {
    DWORD size = sizeof(subkey);
    if (RegEnumKeyExA(key, index, subkey, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(subkey);
  }
  RegCloseKey(key);
  return SortedLines(names);
}

// Each test starts and ends without the class's registration; under Wine this is the real HKCR,
// which the test program shares through its ctest resource locks.
class ServerRegistration : public testing::Test {
 protected:
  void SetUp() override { RemoveRegistration(); }
  void TearDown() override { RemoveRegistration(); }
};

TEST_F(ServerRegistration, RegisterWritesExactlyTheClassEntriesAndTheTypeLibrary) {
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  ExpectRegisteredAt(ProductDllPath());
  if constexpr (testhooks::kPlatformHooks) {
    // The layer's registry started empty: nothing else was written anywhere, beyond the keys
    // of the classes of the class table and those of the type library.
    std::set<std::string> top = {"Interface", "TypeLib"}, classes;
    for (const ExpectedKey& key : ExpectedKeysOfTheTable(ProductDllPath())) {
      top.insert(key.key.substr(0, key.key.find('\\')));
      if (key.key.rfind("CLSID\\", 0) == 0) classes.insert(key.key.substr(6));
    }
    EXPECT_EQ(SubkeysOf(HKEY_CLASSES_ROOT, ""), std::vector<std::string>(top.begin(), top.end()));
    EXPECT_EQ(SubkeysOf(HKEY_CLASSES_ROOT, "CLSID"), std::vector<std::string>(classes.begin(), classes.end()));
    EXPECT_EQ(SubkeysOf(HKEY_CLASSES_ROOT, "Interface"),
              (std::vector<std::string>{"{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}"}));
  }
}

TEST_F(ServerRegistration, RegisteringTwiceLeavesWhatRegisteringOnceLeaves) {
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  std::vector<std::string> once = DumpTree(HKEY_CLASSES_ROOT, kClassKey.c_str());
  ASSERT_HR(DllRegisterServer(), S_OK);
  EXPECT_EQ(DumpTree(HKEY_CLASSES_ROOT, kClassKey.c_str()), once);
  ExpectRegisteredAt(ProductDllPath());
}

TEST_F(ServerRegistration, RegisteringOverAnOlderRegistrationLeavesOnlyTheTableBeneathTheClassKey) {
  SetStringForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\LocalServer32").c_str(), nullptr, "C:\\Old\\server.exe");
  SetStringForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\Obsolete\\Deeper").c_str(), "Old", "x");
  SetStringForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\Programmable\\Inner").c_str(), "Old", "x");
  SetStringForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), nullptr, "C:\\Old\\ZAVAbout.dll");
  SetStringForTest(HKEY_CLASSES_ROOT, kClassKey.c_str(), "Old", "x");
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  ExpectRegisteredAt(ProductDllPath());
}

// Code page 932: an older class key holding a subkey named by 130 katakana (260 bytes), a subkey
// "Obsolete" and a value "Stale". Registering leaves the class key with the script's entries
// alone; unregistering then removes it whole.
TEST_F(ServerRegistration, DoubleByteLeftoversOfAnOlderRegistrationGoAndUnregisterRemovesTheClassKey) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  SetStringForTest(HKEY_CLASSES_ROOT, kClassKey.c_str(), "Stale", "x");
  CreateKeyForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\Obsolete").c_str());
  SetStringForTest(HKEY_CLASSES_ROOT, (kClassKey + "\\" + KatakanaName(130)).c_str(), nullptr, "old");
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  ExpectRegisteredAt(ProductDllPath());
  EXPECT_HR(DllUnregisterServer(), S_OK);
  EXPECT_TRUE(NothingRegistered()) << "left: " << ::testing::PrintToString(DumpTree(HKEY_CLASSES_ROOT, kClassKey.c_str()));
}

TEST_F(ServerRegistration, UnregisterRemovesEveryEntryAndKeepsClsid) {
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  EXPECT_HR(DllUnregisterServer(), S_OK);
  EXPECT_TRUE(NothingRegistered()) << "left: " << ::testing::PrintToString(DumpTree(HKEY_CLASSES_ROOT, kClassKey.c_str()));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_HR(DllUnregisterServer(), S_OK) << "once more, with nothing left to remove";
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

// The default value of HKCR\name in a view, or "<missing>".
std::string DefaultValueInView(REGSAM view, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return "<missing>";
  char value[MAX_PATH] = {};
  DWORD size = sizeof(value) - 1;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? value : "<missing>";
}

// The build of the other bitness, registered from another folder: its class and its interface in
// its own view and its platform's path of the type library, which its DllRegisterServer leaves
// there. Its keys in the other view go again at the end (the shared ones with the fixture's own
// registration).
class OtherBuildRegistered {
 public:
  static constexpr char kPath[] = "C:\\Other\\ZAVAbout.dll";
  static constexpr char kLibraryId[] = "{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}";
  explicit OtherBuildRegistered(REGSAM view) : view_(view) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClassKey + "\\InprocServer32").c_str(), 0, nullptr, 0,
                              KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kPath), sizeof(kPath));
    RegCloseKey(key);
    key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kInterfaceKey + "\\TypeLib").c_str(), 0, nullptr, 0,
                              KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kLibraryId), sizeof(kLibraryId));
    RegCloseKey(key);
    SetStringForTest(HKEY_CLASSES_ROOT, (kTypeLibKey + "\\1.0\\0\\" + OtherPlatformKey()).c_str(), nullptr, kPath);
  }
  ~OtherBuildRegistered() {
    RemoveInView(view_, kClassKey);
    RemoveInView(view_, kInterfaceKey);
  }
  static std::string OtherPlatformKey() { return kTypeLibSysKind == SYS_WIN64 ? "win32" : "win64"; }

 private:
  REGSAM view_;
};

// In a 64-bit Windows the ProgID keys and TypeLib are one for both views: unregistering one
// build leaves what the other, still registered in its view, uses, and takes only its own view's
// class and interface keys and its own platform's path of the type library.
TEST_F(ServerRegistration, UnregisterLeavesTheSharedKeysWhileTheOtherViewRegistersTheClass) {
  REGSAM other = OtherView();
  if (!other) GTEST_SKIP() << "a 32-bit Windows has one registry view";
  OtherBuildRegistered otherBuild(other);
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  std::vector<std::string> typeLibWithoutOwnPath;
  const std::string ownPath = kTypeLibKey + "\\1.0\\0\\" + kTypeLibPlatformKey;
  for (const std::string& line : TypeLibDump()) {
    if (line.compare(0, ownPath.size(), ownPath) != 0) typeLibWithoutOwnPath.push_back(line);
  }
  ASSERT_EQ(DefaultValueInView(other, kClassKey + "\\InprocServer32"), OtherBuildRegistered::kPath);

  EXPECT_HR(DllUnregisterServer(), S_OK);
  std::vector<ExpectedKey> progIds;
  for (const ExpectedKey& key : ExpectedKeysOfTheTable(ProductDllPath())) {
    if (key.key == kZAVExtensionProgId || key.key == kZAVExtensionIndependentProgId) progIds.push_back(key);
  }
  ASSERT_EQ(progIds.size(), 2u);
  ExpectKeys(progIds);
  EXPECT_EQ(TypeLibDump(), typeLibWithoutOwnPath);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str())) << "this view's class key goes";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kInterfaceKey.c_str())) << "this view's interface key goes";
  EXPECT_EQ(DefaultValueInView(other, kClassKey + "\\InprocServer32"), OtherBuildRegistered::kPath);
  EXPECT_EQ(DefaultValueInView(other, kInterfaceKey + "\\TypeLib"), OtherBuildRegistered::kLibraryId)
      << "the other view's interface key stays";
}

// This view's interface key goes only while it names this library: a key that another library
// has taken over since (its TypeLib names that library) is that library's, whichever the form of
// its TypeLib value.
TEST_F(ServerRegistration, UnregisterBesideTheOtherViewKeepsAnInterfaceKeyThatNamesAnotherLibrary) {
  REGSAM other = OtherView();
  if (!other) GTEST_SKIP() << "a 32-bit Windows has one registry view";
  struct Case {
    const char* what;
    DWORD type;
    const char* value;
  };
  const Case cases[] = {
      {"another library's identifier", REG_SZ, "{00020430-0000-0000-C000-000000000046}"},
      {"this library's identifier, but not as a string", REG_BINARY, "{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherBuildRegistered otherBuild(other);
    LoadedLibrary library;
    ASSERT_HR(DllRegisterServer(), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (kInterfaceKey + "\\TypeLib").c_str(), 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(c.value),
                   static_cast<DWORD>(lstrlenA(c.value) + 1));
    RegCloseKey(key);
    EXPECT_HR(DllUnregisterServer(), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kInterfaceKey.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str()));
    RemoveRegistration();
  }
}

TEST_F(ServerRegistration, UnregisterIsSOkWhenNeverRegistered) {
  LoadedLibrary library;
  EXPECT_HR(DllUnregisterServer(), S_OK);
  EXPECT_TRUE(NothingRegistered());
}

TEST_F(ServerRegistration, UnregisterWithTheScriptsKeysGoneStillRemovesTheTypeLibrary) {
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  for (const std::string& key : {std::string(kZAVExtensionProgId), std::string(kZAVExtensionIndependentProgId), kClassKey})
    RemoveTreeForTest(HKEY_CLASSES_ROOT, key.c_str());
  EXPECT_HR(DllUnregisterServer(), S_OK);
  EXPECT_TRUE(NothingRegistered());
}

// A standard user may change no key of HKEY_CLASSES_ROOT (the layer's setting: the user of a
// Wine prefix is an administrator). Never registered, the script's first key can be neither
// opened nor created. Over a registration of before, every key opens for reading, the script's
// writes are refused and ignored, and RegisterTypeLib is refused. Unregistering removes nothing.
// The registry stays as it was in every case.
TEST_F(ServerRegistration, AStandardUserChangesNothing) {
  NeedsLayerHooks("a standard user", [&](auto) {
    LoadedLibrary library;
    struct Case {
      const char* what;
      bool registeredBefore;
      HRESULT(STDAPICALLTYPE* call)();
      HRESULT result;
    } cases[] = {
        {"registering, never registered", false, DllRegisterServer, DISP_E_EXCEPTION},
        {"registering over a registration", true, DllRegisterServer, TYPE_E_REGISTRYACCESS},
        {"unregistering", true, DllUnregisterServer, S_OK},
    };
    for (const Case& c : cases) {
      RemoveRegistration();
      if (c.registeredBefore) ASSERT_HR(DllRegisterServer(), S_OK) << c.what;
      const std::vector<std::string> before = DumpTree(HKEY_LOCAL_MACHINE, "");
      const testhooks::Counters opened = testhooks::ReadCounters();
      testhooks::SetStandardUser(true);
      EXPECT_EQ(c.call(), c.result) << c.what;
      testhooks::SetStandardUser(false);
      EXPECT_EQ(DumpTree(HKEY_LOCAL_MACHINE, ""), before) << c.what;
      EXPECT_EQ(testhooks::ReadCounters().openKeys, opened.openKeys) << c.what << ": a key was left open";
    }
  });
}

// A folder whose name holds single quotes, which the script reads doubled as one, a module path of
// 259 characters, the longest that the module's file name gives whole, quotes among them, and in
// code page 1252 a folder with a Western letter (0xFC there, 0x81 in the OEM code page beside it).
TEST_F(ServerRegistration, TheModulePathIsRecordedAsItIs) {
  ScratchFiles files;
  const std::string dll = "\\ZAVAbout.dll";
  const std::size_t longest = MAX_PATH - 1 - files.PathOf("").size() - dll.size();
  std::vector<std::string> folders = {"O'Neill's Tools", "O'Neill's " + std::string(longest - 10, 'x')};
  if (GetACP() == 1252) folders.push_back("M\xFCller");
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    files.MakeDirectory(folder);
    std::string module = files.PathOf(folder + dll);
    if constexpr (!testhooks::kPlatformHooks) files.Copy(ProductDllPath(), folder + dll);
    {
      LoadedLibrary library(module);
      ASSERT_HR(DllRegisterServer(), S_OK) << module;
      ExpectRegisteredAt(module);
      EXPECT_HR(DllUnregisterServer(), S_OK);
    }
    EXPECT_TRUE(NothingRegistered());
  }
}

// UTF-8 as the ANSI code page: a module in a folder of katakana letters, three bytes each for one
// UTF-16 unit, is registered and unregistered with its path as it is, in the class's entries and
// the type library's. The folder lies at the top of drive C:, so that its letters outnumber the
// other characters of the path.
TEST_F(ServerRegistration, AUtf8ModulePathIsRecordedAsItIs) {
  if (!UseCodePage(CP_UTF8)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 65001";
  std::string folder;
  for (int i = 0; i < 6; ++i) folder += "\xE3\x82\xAD\xE3\x83\xAB\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xB3";
  const std::string module = "C:\\" + folder + "\\ZAVAbout.dll";
  {
    LoadedLibrary library(module);
    ASSERT_HR(DllRegisterServer(), S_OK) << module;
    ExpectRegisteredAt(module);
    EXPECT_HR(DllUnregisterServer(), S_OK);
  }
  EXPECT_TRUE(NothingRegistered());
}

TEST(RegistryResource, DoubleSingleQuotesWritesEachQuoteTwice) {
  const struct {
    LPCWSTR text;
    LPCWSTR quoted;
  } kCases[] = {
      {L"", L""},
      {L"C:\\Dir\\ZAVAbout.dll", L"C:\\Dir\\ZAVAbout.dll"},
      {L"C:\\O'Neill\\ZAVAbout.dll", L"C:\\O''Neill\\ZAVAbout.dll"},
      {L"''", L"''''"},
      {L"'a'b'", L"''a''b''"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.text));
    WCHAR quoted[32];
    for (WCHAR& unit : quoted) unit = L'#';
    DoubleSingleQuotes(c.text, quoted);
    EXPECT_EQ(Narrow(quoted), Narrow(c.quoted));
  }
}

// A file, a resource or a resource type that is not there: the loader's error as an HRESULT,
// nothing written and the data handle given back.
TEST(RegistryResource, MissingModuleOrResourceGivesTheLoadersError) {
  LoadedLibrary library;
  ScratchKey scratch;
  ReplacementMap map;
  WideText path(ProductDllPath());
  LPCWSTR module = path.units;
  WideText missing(DirectoryOf(ProductDllPath()) + "Missing.dll");
  const WORD kNoSuchResource = 0x7FFF;  // an id that no resource of the library has, whatever it adds
  const struct {
    LPCWSTR module;
    WORD id;
    LPCWSTR type;
    HRESULT expected;
  } kCases[] = {
      {missing.units, 101, L"REGISTRY", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {module, kNoSuchResource, L"REGISTRY", HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND)},
      {module, 101, L"NOSUCHTYPE", HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND)},
  };
  for (const auto& c : kCases) {
    EXPECT_HR(RunRegistryResource(map, c.module, c.id, c.type, TRUE), c.expected)
        << Narrow(c.module) << " " << c.id << " " << Narrow(c.type);
  }
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str()));
  if constexpr (testhooks::kPlatformHooks) {
    EXPECT_EQ(testhooks::ReadCounters().loadedModules, 1) << "only the library itself";
  }
}

// A failed resource call reports the thread's last error by its low 16 bits under the Win32
// facility, also for a code whose high bit is set; no error at all is S_OK.
TEST(RegistryResource, TheLastErrorBecomesAWin32HResultByItsLow16Bits) {
  const struct {
    DWORD code;
    HRESULT expected;
  } kCases[] = {
      {0, S_OK},
      {ERROR_FILE_NOT_FOUND, static_cast<HRESULT>(0x80070002)},
      {0x12345, static_cast<HRESULT>(0x80072345)},
      {0xC0000005, static_cast<HRESULT>(0x80070005)},
      {0x8007000E, static_cast<HRESULT>(0x8007000E)},
      {0xE0000203, static_cast<HRESULT>(0x80070203)},
  };
  for (const auto& c : kCases) {
    SetLastError(c.code);
    EXPECT_HR(HResultFromLastError(), c.expected) << std::hex << c.code;
  }
  SetLastError(0);
}

TEST(ModuleTypeLibrary, HelpDirectoryEndsAfterTheLastSeparator) {
  const struct {
    LPCWSTR path;
    int length;
  } kCases[] = {
      {L"C:\\Dir\\ZAVAbout.dll", 7},
      {L"ZAVAbout.dll", 0},
      {L"", 0},
      {L"C:ZAVAbout.dll", 2},
      {L"Z:/work/build/ZAVAbout.dll", 14},
      {L"\\\\server\\share\\Dir/ZAVAbout.dll", 19},
      {L"C:\\Dir\\", 7},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HelpDirectoryLength(c.path), c.length) << Narrow(c.path);
  }
}

// A record for a library whose type library lives in another module.
ModuleState RecordWithTypeLibraryIn(HMODULE typeLibModule) {
  ModuleState state = {};
  state.size = kModuleStateSize;
  state.instance = activeModule->instance;
  state.typeLibInstance = typeLibModule;
  state.objectMap = objectMap;
  return state;
}

// A DLL without a type library of its own, in a folder of the test's; natively a module of the layer.
class ModuleWithoutTypeLibrary : public ServerRegistration {
 protected:
  void SetUp() override {
    ServerRegistration::SetUp();
    path_ = files_.PathOf("Plain.dll");
#ifdef _WIN32
    files_.Copy(WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/AboutPanel.dll"), "Plain.dll");
#else
    static const testhooks::ModuleExport kNoExports[] = {{nullptr, nullptr}};
    testhooks::RegisterNativeModule("Plain.dll", nullptr, kNoExports, nullptr);
#endif
    module_ = LoadLibraryA(path_.c_str());
    ASSERT_NE(module_, nullptr) << path_ << " " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    if constexpr (testhooks::kPlatformHooks) {
      testhooks::UnregisterNativeModule("Plain.dll");
    }
    ServerRegistration::TearDown();
  }

  ScratchFiles files_;
  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_F(ModuleWithoutTypeLibrary, TheTlbFileBesideItIsRegisteredWithItsPathAndDirectory) {
  files_.Copy(WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/ZAVAbout.tlb"), "Plain.tlb");
  LoadedLibrary library;
  ModuleState state = RecordWithTypeLibraryIn(module_);

  BSTR path = nullptr;
  ITypeLib* typeLib = nullptr;
  ASSERT_HR(LoadModuleTypeLibrary(&state, &path, &typeLib), S_OK);
  ASSERT_NE(typeLib, nullptr);
  EXPECT_EQ(Narrow(path), files_.PathOf("Plain.tlb"));
  typeLib->Release();
  SysFreeString(path);

  ASSERT_HR(RegisterModuleTypeLibrary(&state), S_OK);
  EXPECT_EQ(TypeLibDump(), TypeLibEntries(files_.PathOf("Plain.tlb"), files_.directory()));
  EXPECT_HR(UnregisterModuleTypeLibrary(&state), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey.c_str()));
}

// A module whose whole path holds no ".": ".tlb" is appended to it. The module lies in a folder
// of drive C:, whose Windows path is free of dots wherever the build tree is.
TEST(ModuleTypeLibrary, PathWithoutAnyDotGetsTlbAppended) {
  const std::string directory = "C:\\ZAVTlbFallback";
#ifdef _WIN32
  const std::string host = directory;
#else
  const std::string host = testhooks::NativePathFromWindows(directory.c_str());
#endif
  std::filesystem::remove_all(host);
  ASSERT_TRUE(std::filesystem::create_directories(host)) << host;
  std::filesystem::copy_file(ScratchFiles::HostPath(WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/ZAVAbout.tlb")),
                             host + "/Plain.tlb");
  LoadedLibrary library;
#ifdef _WIN32
  std::filesystem::copy_file(ScratchFiles::HostPath(WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/AboutPanel.dll")),
                             host + "/Plain");
  HMODULE module = LoadLibraryA((directory + "\\Plain.").c_str());  // the closing "." keeps ".dll" off
#else
  static const testhooks::ModuleExport kNoExports[] = {{nullptr, nullptr}};
  testhooks::RegisterNativeModule("Plain", nullptr, kNoExports, nullptr);
  HMODULE module = LoadLibraryA((directory + "\\Plain").c_str());
#endif
  ASSERT_NE(module, nullptr) << GetLastError();
  char file[MAX_PATH] = {};
  GetModuleFileNameA(module, file, MAX_PATH);
  EXPECT_STREQ(file, (directory + "\\Plain").c_str()) << "the module's path holds no dot";
  ModuleState state = RecordWithTypeLibraryIn(module);
  BSTR path = nullptr;
  ITypeLib* typeLib = nullptr;
  EXPECT_HR(LoadModuleTypeLibrary(&state, &path, &typeLib), S_OK);
  EXPECT_EQ(Narrow(path), directory + "\\Plain.tlb");
  if (typeLib) typeLib->Release();
  SysFreeString(path);
  FreeLibrary(module);
  if constexpr (testhooks::kPlatformHooks) {
    testhooks::UnregisterNativeModule("Plain");
  }
  std::filesystem::remove_all(host);
}

TEST_F(ModuleWithoutTypeLibrary, WithoutATlbFileTheSecondLoadsFailureIsReported) {
  LoadedLibrary library;
  ModuleState state = RecordWithTypeLibraryIn(module_);
  BSTR path = reinterpret_cast<BSTR>(1);
  ITypeLib* typeLib = reinterpret_cast<ITypeLib*>(1);
  HRESULT hr = LoadModuleTypeLibrary(&state, &path, &typeLib);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(typeLib, nullptr);
  EXPECT_HR(RegisterModuleTypeLibrary(&state), hr);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey.c_str()));
  EXPECT_HR(UnregisterModuleTypeLibrary(&state), hr);
}

// Unregistration goes on when the type library cannot be loaded: the class's entries still go.
TEST_F(ModuleWithoutTypeLibrary, UnregisterWithoutALoadableTypeLibraryIsSOk) {
  LoadedLibrary library;
  ASSERT_HR(DllRegisterServer(), S_OK);
  ModuleState state = RecordWithTypeLibraryIn(module_);
  EXPECT_HR(UnregisterClassTable(&state, kWithTypeLibrary), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str()));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kZAVExtensionProgId));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey.c_str())) << "the library's own registration stays";
}

// Every class that the class table registers has its expected entries, which the registration
// tests above then check for each row.
TEST(ClassTableWalk, EveryClassThatTheLibraryRegistersHasItsExpectedEntries) {
  std::size_t registered = 0;
  for (const ObjectMapEntry* row = objectMap; row->classId; ++row) registered += !(row->description && row->description());
  EXPECT_GT(registered, 0u);
  EXPECT_EQ(ExpectedClassesOfTheTable().size(), registered);
}

TEST(ClassTableWalk, NoRecordIsAnInvalidArgument) {
  EXPECT_HR(RegisterClassTable(nullptr, kWithTypeLibrary), E_INVALIDARG);
  EXPECT_HR(UnregisterClassTable(nullptr, kWithTypeLibrary), E_INVALIDARG);
}

// oleaut32.dll of the layer without the export UnRegisterTypeLib, put back when the test ends.
class OleAutWithoutUnRegisterTypeLib {
 public:
  OleAutWithoutUnRegisterTypeLib() { testhooks::RegisterNativeModule("oleaut32.dll", nullptr, Exports(false), nullptr); }
  ~OleAutWithoutUnRegisterTypeLib() { testhooks::RegisterNativeModule("oleaut32.dll", nullptr, Exports(true), nullptr); }

 private:
  static const testhooks::ModuleExport* Exports(bool withUnRegister) {
#define OLEAUT_EXPORT(name) {#name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&name))}
    static const testhooks::ModuleExport kExports[] = {
        OLEAUT_EXPORT(SysAllocString), OLEAUT_EXPORT(SysAllocStringLen), OLEAUT_EXPORT(SysFreeString),
        OLEAUT_EXPORT(SysStringLen),   OLEAUT_EXPORT(VarUI4FromStr),     OLEAUT_EXPORT(LoadTypeLib),
        OLEAUT_EXPORT(LoadRegTypeLib), OLEAUT_EXPORT(QueryPathOfRegTypeLib), OLEAUT_EXPORT(RegisterTypeLib),
        OLEAUT_EXPORT(VariantInit),    OLEAUT_EXPORT(VariantClear),      OLEAUT_EXPORT(UnRegisterTypeLib),
        {nullptr, nullptr},
    };
#undef OLEAUT_EXPORT
    static testhooks::ModuleExport withoutUnRegister[sizeof(kExports) / sizeof(kExports[0])];
    if (withUnRegister) return kExports;
    std::size_t last = sizeof(kExports) / sizeof(kExports[0]) - 2;  // UnRegisterTypeLib
    for (std::size_t i = 0; i < last; ++i) withoutUnRegister[i] = kExports[i];
    withoutUnRegister[last] = {nullptr, nullptr};
    return withoutUnRegister;
  }
};

TEST_F(ServerRegistration, WithoutUnRegisterTypeLibUnregisterIsSOkAndTheTypeLibraryStays) {
  NeedsLayerHooks("its oleaut32 without UnRegisterTypeLib and its fault sweep", [&](auto) {
    LoadedLibrary library;
    ASSERT_HR(DllRegisterServer(), S_OK);
    {
      OleAutWithoutUnRegisterTypeLib oleAut;
      EXPECT_HR(DllUnregisterServer(), S_OK);
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kZAVExtensionProgId));
    EXPECT_EQ(TypeLibDump(), TypeLibEntries(ProductDllPath(), DirectoryOf(ProductDllPath())));
    EXPECT_EQ(SortedLines(DumpTree(HKEY_CLASSES_ROOT, kInterfaceKey.c_str())), InterfaceEntries());
    EXPECT_EQ(testhooks::ReadCounters().loadedModules, 2) << "the library and its one reference to oleaut32";
  });
}

// Registering and unregistering ask for oleaut32 by its full path in the system directory alone,
// never by a bare name that any loaded module of the same base name would answer.
TEST_F(ServerRegistration, OleAutIsAskedForOnlyByItsFullPathInTheSystemDirectory) {
  NeedsLayerHooks("its loader's requests", [&](auto) {
    testhooks::SetSystemDirectory("C:\\WinNT\\System32");
    LoadedLibrary library;
    EXPECT_HR(DllRegisterServer(), S_OK);
    EXPECT_HR(DllUnregisterServer(), S_OK);
    std::vector<std::string> asked;
    for (const testhooks::LibraryLoadRequest& request : testhooks::LibraryLoadRequests()) {
      std::string name = request.fileName.substr(request.fileName.find_last_of('\\') + 1);
      if (lstrcmpiA(name.c_str(), "oleaut32.dll") == 0) {
        asked.push_back(request.fileName + (request.flags == LOAD_LIBRARY_SEARCH_SYSTEM32 ? " system32" : " other"));
      }
    }
    // Bound once and pinned: the one request is the first binding's.
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\WinNT\\System32\\oleaut32.dll system32"});
  });
}

// The error that a failed loader or resource call of the layer leaves behind.
HRESULT LoaderFailure(const std::string& call) {
  if (call == "LoadLibraryExA" || call == "LoadResource") return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  if (call == "FindResourceA") return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  if (call == "SizeofResource") return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  return S_OK;
}

// Every allocation and platform call of a registration failing in turn: the failure is reported
// (a resource that cannot be read as the loader's error), and nothing is left open or allocated.
TEST_F(ServerRegistration, RegisterFaultSweepReportsFailuresAndLeaksNothing) {
  NeedsLayerHooks("its oleaut32 without UnRegisterTypeLib and its fault sweep", [&](auto) {
    LoadedLibrary library;
    // Binds oleaut32 first: the library keeps that one reference for its life.
    ASSERT_HR(DllRegisterServer(), S_OK);
    ASSERT_HR(DllUnregisterServer(), S_OK);
    HRESULT hr = S_OK;
    int failures = 0;
    int runs = SweepFaults([&] { hr = DllRegisterServer(); },
                           [&](const FaultRun& run) {
                             if (run.clean()) {
                               EXPECT_HR(hr, S_OK);
                               ExpectRegisteredAt(ProductDllPath());
                             } else if (!KeyExists(HKEY_CLASSES_ROOT, kClassKey.c_str())) {
                               // The script was never read: that must be reported, as the loader's error.
                               EXPECT_TRUE(FAILED(hr)) << run.n << " " << run.failed;
                               if (LoaderFailure(run.failed) != S_OK) {
                                 EXPECT_HR(hr, LoaderFailure(run.failed)) << run.n << " " << run.failed;
                               }
                             } else if (run.failed == "RegisterTypeLib") {
                               EXPECT_HR(hr, TYPE_E_REGISTRYACCESS);
                             }
                             failures += FAILED(hr);
                             RemoveRegistration();
                           });
    RecordProperty("runs", runs);
    EXPECT_GT(runs, 50);
    EXPECT_GT(failures, 10);
  });
}

TEST_F(ServerRegistration, UnregisterFaultSweepIsAlwaysSOkAndLeaksNothing) {
  NeedsLayerHooks("its oleaut32 without UnRegisterTypeLib and its fault sweep", [&](auto) {
    LoadedLibrary library;
    ASSERT_HR(DllRegisterServer(), S_OK);
    HRESULT hr = E_FAIL;
    int runs = SweepFaults([&] { hr = DllUnregisterServer(); },
                           [&](const FaultRun& run) {
                             EXPECT_HR(hr, S_OK) << run.n << " " << run.failed;
                             if (run.clean()) {
                               EXPECT_TRUE(NothingRegistered());
                             }
                             RemoveRegistration();
                             EXPECT_HR(DllRegisterServer(), S_OK);
                           });
    RecordProperty("runs", runs);
    EXPECT_GT(runs, 50);
  });
}

}  // namespace
