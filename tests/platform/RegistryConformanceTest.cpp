// The registry behaviours that the library relies on, pinned on the real registry under Wine and
// on the native layer alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/Platform.h"
#include "support/ScratchKey.h"

namespace {

HKEY Create(HKEY parent, const char* name, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  DWORD ignored = 0;
  EXPECT_EQ(RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            disposition ? disposition : &ignored),
            ERROR_SUCCESS)
      << name;
  return key;
}

void CreateAndClose(HKEY parent, const char* name) { RegCloseKey(Create(parent, name)); }

void SetString(HKEY key, const char* name, const char* text) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1),
            ERROR_SUCCESS);
}

DWORD CountOf(HKEY key, bool subkeys) {
  DWORD count = 99;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, subkeys ? &count : nullptr, nullptr, nullptr,
                             subkeys ? nullptr : &count, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  return count;
}

TEST(Registry, CreateReportsNewThenExistingKey) {
  ScratchKey scratch;
  DWORD disposition = 0;
  HKEY key = Create(scratch.key(), "Child", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  key = Create(scratch.key(), "child", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST(Registry, CreateMakesEveryMissingLevelOfAPath) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "A\\B\\C");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "a\\b\\c", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Registry, OpenOfAMissingKeyIsFileNotFoundAndClearsTheResult) {
  ScratchKey scratch;
  HKEY key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(RegOpenKeyExA(scratch.key(), "Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST(Registry, NamesCompareWithoutCase) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "MixedCase");
  SetString(key, "ValueName", "x");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "MIXEDCASE", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "valuename", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}

// Code page 932: the trail bytes of 0x83 0x41 and 0x83 0x61 (two katakana) have the values of "A"
// and "a", and that of 0x83 0x5C is "\\"; a name is one character of each, not letters or a path.
TEST(Registry, DoubleByteNamesAreWholeCharacters) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ScratchKey scratch;
  RegCloseKey(Create(scratch.key(), "\x83\x41"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(scratch.key(), "\x83\x61", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
      << "a different character, not the same letter in another case";
  EXPECT_NE(lstrcmpiA("\x83\x41", "\x83\x61"), 0);
  RegCloseKey(Create(scratch.key(), "\x83\x5C"));
  std::vector<std::string> names;
  char name[16];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(scratch.key(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"\x83\x41", "\x83\x5C"})) << "0x83 0x5C is one name, not a path";
}

TEST(Registry, DeleteRefusesAKeyWithSubkeysAndTakesAnEmptyOne) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "Parent\\Child");
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeleteTakesAKeyThatHoldsValues) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "WithValues");
  SetString(key, nullptr, "default");
  SetString(key, "Named", "named");
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "WithValues"), ERROR_SUCCESS);
}

TEST(Registry, EnumeratingIndexZeroWhileDeletingVisitsEverySubkey) {
  ScratchKey scratch;
  for (const char* name : {"Charlie", "alpha", "Bravo"}) CreateAndClose(scratch.key(), name);
  std::vector<std::string> seen;
  char name[256];
  for (;;) {
    DWORD size = sizeof(name);
    LONG rc = RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    EXPECT_EQ(size, std::strlen(name));
    seen.push_back(name);
    ASSERT_EQ(RegDeleteKeyA(scratch.key(), name), ERROR_SUCCESS);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "Bravo", "Charlie"}));
}

TEST(Registry, EnumerationIntoAShortNameBufferIsMoreData) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "LongerName");
  char name[4];
  DWORD size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(scratch.key(), 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, DefaultValueCountsAsAValueWithAnEmptyName) {
  ScratchKey scratch;
  HKEY key = scratch.key();
  EXPECT_EQ(CountOf(key, false), 0u);
  SetString(key, nullptr, "default");
  EXPECT_EQ(CountOf(key, false), 1u);
  char name[16] = "sentinel";
  DWORD size = sizeof(name);
  ASSERT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(size, 0u);
  SetString(key, "Named", "named");
  EXPECT_EQ(CountOf(key, false), 2u);
  size = sizeof(name);
  EXPECT_EQ(RegEnumValueA(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, SubkeyCountIgnoresValues) {
  ScratchKey scratch;
  SetString(scratch.key(), "Named", "named");
  EXPECT_EQ(CountOf(scratch.key(), true), 0u);
  CreateAndClose(scratch.key(), "One");
  CreateAndClose(scratch.key(), "Two");
  EXPECT_EQ(CountOf(scratch.key(), true), 2u);
}

TEST(Registry, QueryIntoAShortBufferIsMoreDataAndLeavesTheBuffer) {
  ScratchKey scratch;
  SetString(scratch.key(), "Text", "0123456789");
  char buffer[4] = {'a', 'b', 'c', 'd'};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(RegQueryValueExA(scratch.key(), "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST(Registry, QueryOfAMissingValueIsFileNotFound) {
  ScratchKey scratch;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(scratch.key(), "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(scratch.key(), nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

// Windows documents that a string may come back without a terminator when it was stored
// without one. Wine instead appends one and asks for a buffer one byte larger.
TEST(Registry, StringStoredWithoutTerminatorComesBackWithout) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine terminates the string and reports 4 bytes";
  ScratchKey scratch;
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  DWORD size = 3;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Bare", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, 4), "abcx");
}

TEST(Registry, DwordAndBinaryValuesKeepTheirBytes) {
  ScratchKey scratch;
  DWORD number = 0xFFFFFFFF;
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  const BYTE bytes[] = {0x0A, 0x1B};
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Bytes", 0, REG_BINARY, bytes, 2), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Empty", 0, REG_BINARY, bytes, 0), ERROR_SUCCESS);
  BYTE data[8] = {};
  DWORD type = 0, size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Number", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(data, &number, 4), 0);
  size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Bytes", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(data[0], 0x0A);
  EXPECT_EQ(data[1], 0x1B);
  size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Empty", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
}

TEST(Registry, DeleteValueTakesOnlyThatValue) {
  ScratchKey scratch;
  SetString(scratch.key(), "Keep", "k");
  SetString(scratch.key(), "Drop", "d");
  EXPECT_EQ(RegDeleteValueA(scratch.key(), "drop"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(scratch.key(), "Drop"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CountOf(scratch.key(), false), 1u);
}

TEST(Registry, ReadOnlyHandleCannotWrite) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "ReadOnly");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "ReadOnly", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST(Registry, ClosingTwiceIsInvalidHandleAndRootsCloseQuietly) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "Closed");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST(Registry, ClassesRootIsTheMachineClassesKey) {
  const char* name = "ZAVAboutTests.ClassesRoot";
  RemoveTreeForTest(HKEY_CLASSES_ROOT, name);
  CreateAndClose(HKEY_CLASSES_ROOT, name);
  HKEY key = nullptr;
  std::string machinePath = std::string("Software\\Classes\\") + name;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, machinePath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key) RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, name), ERROR_SUCCESS);
}

}  // namespace
