// The registry key operations beneath the script walk, on the real registry and the layer alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "registration/KeyHandle.h"
#include "registration/KeyOperations.h"
#include "registration/ValueTypes.h"
#include "support/Platform.h"
#include "support/ScratchKey.h"
#include "RegistryDump.h"

namespace {

struct StoredValue {
  LONG rc;
  DWORD type;
  std::vector<BYTE> data;
};

StoredValue Read(HKEY key, const char* name) {
  StoredValue value{0, 0, std::vector<BYTE>(64, 0xCC)};
  DWORD size = static_cast<DWORD>(value.data.size());
  value.rc = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size);
  value.data.resize(value.rc == ERROR_SUCCESS ? size : 0);
  return value;
}

TEST(ValueTypes, LettersInEitherCaseAndNothingLonger) {
  const struct {
    const char* token;
    DWORD type;
  } cases[] = {{"S", REG_SZ}, {"s", REG_SZ}, {"D", REG_DWORD}, {"d", REG_DWORD}, {"B", REG_BINARY},
               {"b", REG_BINARY}, {"SS", 0}, {"Sz", 0}, {"DW", 0}, {"X", 0}, {"", 0}, {"BB", 0}};
  for (const auto& c : cases) {
    const ValueType* type = ValueTypeFromLetter(c.token);
    if (c.type == 0) {
      EXPECT_EQ(type, nullptr) << c.token;
    } else {
      ASSERT_NE(type, nullptr) << c.token;
      EXPECT_EQ(type->registryType, c.type) << c.token;
    }
  }
  EXPECT_EQ(ValueTypeTable[0].variantType, VT_BSTR);
  EXPECT_EQ(ValueTypeTable[1].variantType, VT_UI4);
  EXPECT_EQ(ValueTypeTable[2].variantType, VT_UI1);
}

TEST(StoreValue, WritesEachTypeAsTheRegistryKeepsIt) {
  ScratchKey scratch;
  const struct {
    const char* letter;
    const char* text;
    HRESULT hr;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {"B", "0A1b", S_OK, REG_BINARY, {0x0A, 0x1B}},
      {"B", "", S_OK, REG_BINARY, {}},
      {"B", "zz", S_OK, REG_BINARY, {0x00}},
      {"B", "g1", S_OK, REG_BINARY, {0x01}},
      {"B", "fF00", S_OK, REG_BINARY, {0xFF, 0x00}},
      {"B", "0A1", E_FAIL, 0, {}},
      {"S", "", S_OK, REG_SZ, {0}},
      {"S", "Apartment", S_OK, REG_SZ, {'A', 'p', 'a', 'r', 't', 'm', 'e', 'n', 't', 0}},
      {"D", "4294967295", S_OK, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"D", "258", S_OK, REG_DWORD, {0x02, 0x01, 0x00, 0x00}},
      // Not a number: a defined 0, never what the conversion left behind.
      {"D", "twelve", S_OK, REG_DWORD, {0, 0, 0, 0}},
      {"D", "4294967296", S_OK, REG_DWORD, {0, 0, 0, 0}},
  };
  int index = 0;
  for (const auto& c : cases) {
    std::string name = "Value" + std::to_string(index++);
    const ValueType* type = ValueTypeFromLetter(c.letter);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(StoreValue(scratch.key(), name.c_str(), *type, c.text), c.hr) << c.letter << " " << c.text;
    StoredValue stored = Read(scratch.key(), name.c_str());
    if (FAILED(c.hr)) {
      EXPECT_EQ(stored.rc, ERROR_FILE_NOT_FOUND) << "nothing is stored for " << c.text;
      continue;
    }
    ASSERT_EQ(stored.rc, ERROR_SUCCESS) << c.letter << " " << c.text;
    EXPECT_EQ(stored.type, c.type) << c.letter << " " << c.text;
    EXPECT_EQ(stored.data, c.data) << c.letter << " " << c.text;
  }
}

TEST(StoreValue, NullNameIsTheDefaultValue) {
  ScratchKey scratch;
  ASSERT_EQ(StoreValue(scratch.key(), nullptr, *ValueTypeFromLetter("S"), "default"), S_OK);
  StoredValue stored = Read(scratch.key(), "");
  ASSERT_EQ(stored.rc, ERROR_SUCCESS);
  EXPECT_EQ(stored.data.size(), 8u);
}

TEST(HasNamedValues, OnlyAValueOtherThanTheDefaultCounts) {
  ScratchKey scratch;
  SetStringForTest(scratch.key(), "DefaultOnly", "", "x");
  SetStringForTest(scratch.key(), "OneNamed", "Name", "x");
  SetStringForTest(scratch.key(), "Both", "", "x");
  SetStringForTest(scratch.key(), "Both", "Name", "x");
  SetStringForTest(scratch.key(), "TwoNamed", "A", "x");
  SetStringForTest(scratch.key(), "TwoNamed", "B", "x");
  // One named value whose name just fits the 4096-byte buffer, and one whose name does not.
  SetStringForTest(scratch.key(), "LongName", std::string(4095, 'n').c_str(), "x");
  SetStringForTest(scratch.key(), "LongerName", std::string(4096, 'n').c_str(), "x");
  CreateKeyForTest(scratch.key(), "Empty\\Child");
  const struct {
    const char* key;
    BOOL named;
    BOOL subkeys;
  } cases[] = {{"DefaultOnly", FALSE, FALSE}, {"OneNamed", TRUE, FALSE}, {"Both", TRUE, FALSE},
               {"TwoNamed", TRUE, FALSE},     {"LongName", TRUE, FALSE}, {"LongerName", TRUE, FALSE},
               {"Empty", FALSE, TRUE},        {"Empty\\Child", FALSE, FALSE}};
  for (const auto& c : cases) {
    KeyHandle key;
    ASSERT_EQ(key.Open(scratch.key(), c.key, KEY_READ), ERROR_SUCCESS) << c.key;
    EXPECT_EQ(HasNamedValues(key.get()), c.named) << c.key;
    EXPECT_EQ(HasSubkeys(key.get()), c.subkeys) << c.key;
  }
}

TEST(HasSubkeys, AFailedQueryCountsAsNone) {
  ScratchKey scratch;
  CreateKeyForTest(scratch.key(), "Parent\\Child");
  SetStringForTest(scratch.key(), "Parent", "Name", "x");
  KeyHandle key;
  ASSERT_EQ(key.Open(scratch.key(), "Parent", KEY_SET_VALUE), ERROR_SUCCESS);
  EXPECT_FALSE(HasSubkeys(HKEY(nullptr)));
  EXPECT_FALSE(HasNamedValues(HKEY(nullptr)));
#ifndef _WIN32
  // A failing read of the one value's name counts as no named value.
  KeyHandle parent;
  ASSERT_EQ(parent.Open(scratch.key(), "Parent", KEY_READ), ERROR_SUCCESS);
  testhooks::FailCall("RegEnumValueA", 1);
  EXPECT_FALSE(HasNamedValues(parent.get()));
  testhooks::ClearFaults();
#endif
  // Windows refuses RegQueryInfoKeyA without KEY_QUERY_VALUE; Wine's wineserver answers anyway.
  if (RunningUnderWine()) return;
  EXPECT_FALSE(HasSubkeys(key.get()));
  EXPECT_FALSE(HasNamedValues(key.get()));
}

TEST(DeleteKeyTree, MissingNameIsTheOpenErrorAndChangesNothing) {
  ScratchKey scratch;
  CreateKeyForTest(scratch.key(), "Kept");
  EXPECT_EQ(DeleteKeyTree(scratch.key(), "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(KeyExists(scratch.key(), "Kept"));
}

TEST(DeleteKeyTree, RemovesAThreeLevelTreeWithItsValues) {
  ScratchKey scratch;
  CreateKeyForTest(scratch.key(), "Top\\Middle\\Bottom");
  CreateKeyForTest(scratch.key(), "Top\\Middle\\Other");
  CreateKeyForTest(scratch.key(), "Top\\Second");
  // A subkey name of 255 characters, the registry's limit, fills the name buffer.
  CreateKeyForTest(scratch.key(), ("Top\\" + std::string(255, 'k')).c_str());
  SetStringForTest(scratch.key(), "Top\\Middle\\Bottom", "Name", "x");
  SetStringForTest(scratch.key(), "Top", "", "x");
  CreateKeyForTest(scratch.key(), "Sibling");
  EXPECT_EQ(DeleteKeyTree(scratch.key(), "top"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(scratch.key(), "Top"));
  EXPECT_TRUE(KeyExists(scratch.key(), "Sibling"));
}

TEST(KeyHandle, FailedOpenKeepsTheKeyHeldBefore) {
  ScratchKey scratch;
  SetStringForTest(scratch.key(), "First", "Name", "x");
  KeyHandle key;
  ASSERT_EQ(key.Open(scratch.key(), "First", KEY_READ), ERROR_SUCCESS);
  HKEY held = key.get();
  EXPECT_EQ(key.Open(scratch.key(), "Missing", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.get(), held);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key.get(), "Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS)
      << "the key held before is still open";
  EXPECT_EQ(key.Close(), ERROR_SUCCESS);
  EXPECT_EQ(key.get(), nullptr);
  EXPECT_EQ(key.Close(), ERROR_SUCCESS) << "closing an empty holder";
}

#ifndef _WIN32
TEST(KeyHandle, ClosesWhatItOwnsWhenReplacedOrDiscarded) {
  CreateKeyForTest(HKEY_CURRENT_USER, "Software\\A");
  CreateKeyForTest(HKEY_CURRENT_USER, "Software\\B");
  {
    KeyHandle key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\A", KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\B", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(testhooks::ReadCounters().openKeys, 1);
    HKEY adopted = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &adopted), ERROR_SUCCESS);
    EXPECT_EQ(key.Adopt(adopted), ERROR_SUCCESS);
    EXPECT_EQ(key.get(), adopted);
    EXPECT_EQ(testhooks::ReadCounters().openKeys, 1);
  }
  EXPECT_EQ(testhooks::ReadCounters().openKeys, 0);
}

TEST(KeyHandle, AdoptHoldsTheNewKeyEvenWhenTheOldCloseFails) {
  CreateKeyForTest(HKEY_CURRENT_USER, "Software\\A");
  KeyHandle key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\A", KEY_READ), ERROR_SUCCESS);
  HKEY adopted = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &adopted), ERROR_SUCCESS);
  testhooks::FailCall("RegCloseKey", 1);
  EXPECT_NE(key.Adopt(adopted), ERROR_SUCCESS);
  testhooks::ClearFaults();
  EXPECT_EQ(key.get(), adopted);
}

TEST(DeleteKeyTree, AFailingSubtreeStopsTheRemovalAndKeepsTheKey) {
  CreateKeyForTest(HKEY_CURRENT_USER, "Software\\Top\\A\\Deep");
  CreateKeyForTest(HKEY_CURRENT_USER, "Software\\Top\\B");
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
  // The third open is Top\A\Deep: A's subtree fails, so neither A nor Top is deleted.
  testhooks::FailCall("RegOpenKeyExA", 3);
  EXPECT_EQ(DeleteKeyTree(software, "Top"), ERROR_ACCESS_DENIED);
  testhooks::ClearFaults();
  RegCloseKey(software);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Top\\A\\Deep"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Top\\B"));
  EXPECT_EQ(testhooks::ReadCounters().openKeys, 0);
}
#endif

}  // namespace
