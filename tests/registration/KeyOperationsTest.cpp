// The registry key operations beneath the script walk (deleting a tree, the two tests of a key), on
// the real registry and the layer alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "registration/KeyHandle.h"
#include "registration/KeyOperations.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "support/RegistryDump.h"
#include "support/ScratchKey.h"

namespace {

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
  if constexpr (testhooks::kPlatformHooks) {
    // A failing read of the one value's name counts as no named value.
    KeyHandle parent;
    ASSERT_EQ(parent.Open(scratch.key(), "Parent", KEY_READ), ERROR_SUCCESS);
    testhooks::FailCall("RegEnumValueA", 1);
    EXPECT_FALSE(HasNamedValues(parent.get()));
    testhooks::ClearFaults();
  }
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

// Names of 130 and of 255 katakana in the code page (255 characters are the registry's limit)
// are enumerated whole and removed with their subtrees and values, and the key after them.
static void ExpectLongNamesRemoved(UINT codePage) {
  auto name = [&](int count) { return KatakanaName(count, codePage); };
  ScratchKey scratch;
  SetStringForTest(scratch.key(), "Top", "Stale", "x");
  // One level at a time: Wine's ANSI registry calls take a path of at most 255 characters.
  KeyHandle top, longest;
  ASSERT_EQ(top.Open(scratch.key(), "Top", KEY_ALL_ACCESS), ERROR_SUCCESS);
  CreateKeyForTest(top.get(), name(130).c_str());
  CreateKeyForTest(top.get(), name(255).c_str());
  CreateKeyForTest(top.get(), "Obsolete");
  ASSERT_EQ(longest.Open(top.get(), name(255).c_str(), KEY_ALL_ACCESS), ERROR_SUCCESS);
  SetStringForTest(longest.get(), name(130).c_str(), "Name", "x");
  longest.Close();
  top.Close();
  EXPECT_EQ(DeleteKeyTree(scratch.key(), "Top"), ERROR_SUCCESS);
  EXPECT_EQ(DumpTree(HKEY_CURRENT_USER, scratch.path().c_str()), std::vector<std::string>{scratch.path()});
}

// Katakana A in code page 932: two bytes a character, 510 bytes for the longest name.
TEST(DeleteKeyTree, DoubleByteNamesUpToTheRegistrysLimitAreRemoved) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ExpectLongNamesRemoved(932);
}

// Katakana A in UTF-8 as the ANSI code page: three bytes a character, 765 for the longest name.
TEST(DeleteKeyTree, Utf8NamesUpToTheRegistrysLimitAreRemoved) {
  if (!UseCodePage(CP_UTF8)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not UTF-8";
  ExpectLongNamesRemoved(CP_UTF8);
}

// A subkey that the enumeration cannot name ends the removal with the enumeration's error, and the
// key stays with its values. No name that a registry holds is too long for the buffer (Wine's
// longest, 256 characters, takes 512 bytes in code page 932), so a failing RegEnumKeyExA of the
// layer stands for one.
TEST(DeleteKeyTree, ASubkeyThatCannotBeNamedKeepsTheKey) {
  NeedsLayerHooks("a failing enumeration", [&](auto) {
    ScratchKey scratch;
    SetStringForTest(scratch.key(), "Top", "Stale", "x");
    CreateKeyForTest(scratch.key(), "Top\\Child");
    testhooks::FailCall("RegEnumKeyExA", 1);
    EXPECT_EQ(DeleteKeyTree(scratch.key(), "Top"), ERROR_ACCESS_DENIED);
    testhooks::ClearFaults();
    EXPECT_TRUE(KeyExists(scratch.key(), "Top"));
    const std::vector<std::string> left = DumpTree(scratch.key(), "Top");
    EXPECT_NE(std::find(left.begin(), left.end(), "Top|Stale=S:x"), left.end());
  });
}

TEST(DeleteKeyTree, AFailingSubtreeStopsTheRemovalAndKeepsTheKey) {
  NeedsLayerHooks("its failing calls and counters of open keys", [&](auto) {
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
  });
}

}  // namespace
