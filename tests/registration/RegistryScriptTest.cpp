// The registry-script interpreter on scripts rooted in the test's scratch key (HKCU), on the
// real registry and the layer alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/RegistryScript.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "support/ScratchKey.h"
#include "support/RegistryDump.h"

namespace {

class ScriptTest : public testing::Test {
 protected:
  HRESULT Register(const std::string& body) { return Run(body, TRUE); }
  HRESULT Unregister(const std::string& body) { return Run(body, FALSE); }
  HRESULT Run(const std::string& body, BOOL registering) {
    RegistryScript script(&map);
    return script.Run(InScratch(LeafOf(scratch.path()), body).c_str(), registering);
  }
  // The scratch key's contents, without the line of the scratch key itself.
  std::vector<std::string> Contents() {
    std::vector<std::string> lines = DumpTree(HKEY_CURRENT_USER, scratch.path().c_str());
    std::vector<std::string> relative;
    for (size_t i = 1; i < lines.size(); ++i) relative.push_back(lines[i].substr(scratch.path().size()));
    return relative;
  }
  bool Exists(const char* name) { return KeyExists(scratch.key(), name); }
  void SetString(const char* key, const char* name, const char* text) { SetStringForTest(scratch.key(), key, name, text); }
  void Create(const char* key) { CreateKeyForTest(scratch.key(), key); }
  void ExpectLongKeyNamesUnregisteredWhole(UINT codePage);

  ReplacementMap map;
  ScratchKey scratch;
};

using Lines = std::vector<std::string>;

TEST_F(ScriptTest, RegisterWritesKeysAndValuesOfEveryType) {
  ASSERT_HR(Register("Top = s 'Default' { val Text = s 'It''s' val Number = d 42 val Bytes = b 0aFF9Af0"
                     " Child { Grand = S x } }"),
            S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Top", "\\Top|@=S:Default", "\\Top|Bytes=B:0aff9af0", "\\Top|Number=D:42",
                               "\\Top|Text=S:It's", "\\Top\\Child", "\\Top\\Child\\Grand",
                               "\\Top\\Child\\Grand|@=S:x"}));
}

// Code page 932: 0x83 0x5C is one katakana character whose second byte has the value of "\\"; in a
// key name, a value name or a value it is never taken for a separator.
TEST_F(ScriptTest, DoubleByteNamesAreTakenWhole) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ASSERT_HR(Register("\x83\x5C\x83\x74\x83\x67 = s 'a\x83\x5C" "b' { val '\x83\x5C' = s x }"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\\x83\x5C\x83\x74\x83\x67", "\\\x83\x5C\x83\x74\x83\x67|@=S:a\x83\x5C" "b",
                               "\\\x83\x5C\x83\x74\x83\x67|\x83\x5C=S:x"}));
  ASSERT_HR(Unregister("\x83\x5C\x83\x74\x83\x67"), S_OK);
  EXPECT_EQ(Contents(), Lines{});
}

// Keys of 130 katakana and of 255 (the registry's limit of 255 characters: 510 bytes in code page
// 932, 765 in UTF-8) are unregistered by their whole names, the one deleted at once, the other
// after its block.
void ScriptTest::ExpectLongKeyNamesUnregisteredWhole(UINT codePage) {
  const std::string shorter = KatakanaName(130, codePage), longest = KatakanaName(255, codePage);
  const std::string body = shorter + " = s x " + longest + " { Inner }";
  ASSERT_HR(Register(body), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\" + shorter, "\\" + shorter + "|@=S:x", "\\" + longest, "\\" + longest + "\\Inner"}));
  ASSERT_HR(Unregister(body), S_OK);
  EXPECT_EQ(Contents(), Lines{});
}

TEST_F(ScriptTest, DoubleByteKeyNamesUpToTheRegistrysLimitAreUnregisteredWhole) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ExpectLongKeyNamesUnregisteredWhole(932);
}

TEST_F(ScriptTest, Utf8KeyNamesUpToTheRegistrysLimitAreUnregisteredWhole) {
  if (!UseCodePage(CP_UTF8)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not UTF-8";
  ExpectLongKeyNamesUnregisteredWhole(CP_UTF8);
}

// Names of 256 characters, one over the registry's limit, of 511 and 512 bytes: Windows holds no
// such key, Wine does. Unregistering one never deletes the key whose name is its first 510 bytes.
TEST_F(ScriptTest, DoubleByteNameBeyondTheLimitDeletesNoOtherKey) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  for (const std::string& name : {KatakanaName(255) + "k", KatakanaName(256)}) {
    Create(KatakanaName(255).c_str());
    HKEY overLong = nullptr;
    if (RegCreateKeyExA(scratch.key(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &overLong, nullptr) == ERROR_SUCCESS)
      RegCloseKey(overLong);
    EXPECT_HR(Unregister(name), S_OK) << name.size() << " bytes";
    EXPECT_TRUE(Exists(KatakanaName(255).c_str())) << name.size() << " bytes";
  }
}

TEST_F(ScriptTest, RegisteringTwiceEqualsOnce) {
  const std::string body = "A = s one { val V = s two B { C = s three } } D";
  ASSERT_HR(Register(body), S_OK);
  Lines once = Contents();
  ASSERT_HR(Register(body), S_OK);
  EXPECT_EQ(Contents(), once);
}

TEST_F(ScriptTest, ForceRemoveClearsWhatAnEarlierRegistrationLeft) {
  SetString("Class", "Old", "value");
  Create("Class\\OldChild\\Deep");
  SetString("Plain", "Old", "value");
  ASSERT_HR(Register("ForceRemove Class = s new { Fresh } Plain { Fresh }"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Class", "\\Class|@=S:new", "\\Class\\Fresh", "\\Plain", "\\Plain|Old=S:value",
                               "\\Plain\\Fresh"}));
}

TEST_F(ScriptTest, NeverDeleteKeysSurviveForceRemoveAndDelete) {
  for (const char* name : {"CLSID", "clsid", "TypeLib", "TYPELIB"}) {
    Create((std::string(name) + "\\Inner").c_str());
    ASSERT_HR(Register(std::string("ForceRemove ") + name + " { val Added = s yes } Delete " + name), S_OK) << name;
    EXPECT_TRUE(Exists((std::string(name) + "\\Inner").c_str())) << name;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(scratch.key(), name, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Added", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS)
        << "the block after ForceRemove " << name << " is walked";
    RegCloseKey(key);
  }
}

TEST_F(ScriptTest, DeleteRemovesATreeInRegisterModeAndIsAKeyItemWhenUnregistering) {
  Create("Gone\\Deep\\Deeper");
  ASSERT_HR(Register("Delete Gone = s ignored Kept"), S_OK);
  EXPECT_FALSE(Exists("Gone"));
  EXPECT_TRUE(Exists("Kept"));
  Create("Leaf");
  Create("Branch\\Child");
  ASSERT_HR(Unregister("Delete Leaf Delete Branch"), S_OK);
  EXPECT_FALSE(Exists("Leaf"));
  EXPECT_TRUE(Exists("Branch\\Child")) << "a key with subkeys is kept";
  // The keywords are read as prefixes, not as the names of keys that happen to exist.
  Create("ForceRemove");
  Create("Other");
  ASSERT_HR(Unregister("ForceRemove Other"), S_OK);
  EXPECT_TRUE(Exists("ForceRemove"));
  EXPECT_FALSE(Exists("Other"));
  Create("Delete");
  Create("Another");
  ASSERT_HR(Unregister("Delete Another"), S_OK);
  EXPECT_TRUE(Exists("Delete"));
  EXPECT_FALSE(Exists("Another"));
}

TEST_F(ScriptTest, BlockAfterAValueBelongsToTheLatestKey) {
  ASSERT_HR(Register("Key val V = s x { Sub }"), S_OK);
  EXPECT_TRUE(Exists("Key\\Sub"));
}

TEST_F(ScriptTest, BackslashInAKeyNameFailsInBothModes) {
  Create("A\\B");
  EXPECT_HR(Register("ForceRemove 'A\\B'"), DISP_E_EXCEPTION);
  EXPECT_TRUE(Exists("A\\B")) << "nothing is removed before the check";
  EXPECT_HR(Register("Delete A\\B"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("A\\B = s x"), DISP_E_EXCEPTION);
  EXPECT_HR(Unregister("A\\B"), DISP_E_EXCEPTION);
  EXPECT_TRUE(Exists("A\\B"));
}

// An empty key name would address the parent key itself: it fails like a name with a "\\", in
// every form and both modes, before anything is removed, and a failed register walk is taken
// back as after any other failure.
TEST_F(ScriptTest, EmptyKeyNameFailsInEveryFormAndRemovesNothing) {
  // Made afresh for every case, by path, so that no case depends on what another one did.
  const std::string path = scratch.path();
  auto fill = [&] {
    RemoveTreeForTest(HKEY_CURRENT_USER, path.c_str());
    CreateKeyForTest(HKEY_CURRENT_USER, (path + "\\Tree\\Deep").c_str());
    SetStringForTest(HKEY_CURRENT_USER, (path + "\\Probe").c_str(), "Kept", "v");
    SetStringForTest(HKEY_CURRENT_USER, path.c_str(), "Top", "v");
  };
  fill();
  const Lines before = Contents();
  ASSERT_FALSE(before.empty());
  const struct {
    BOOL registering;
    const char* body;
  } cases[] = {
      {TRUE, "ForceRemove ''"},
      {TRUE, "Delete ''"},
      {TRUE, "NoRemove Tree { ForceRemove '' }"},
      {TRUE, "NoRemove ''"},
      {TRUE, "'' = s x"},
      {TRUE, "Made = s x { '' { Inner } }"},
      {FALSE, "''"},
      {FALSE, "Delete ''"},
      {FALSE, "ForceRemove ''"},
      {FALSE, "NoRemove Probe { val Other = s y '' }"},
      {FALSE, "Probe { '' }"},
  };
  for (const auto& c : cases) {
    fill();
    EXPECT_HR(Run(c.body, c.registering), DISP_E_EXCEPTION) << (c.registering ? "register " : "unregister ") << c.body;
    EXPECT_EQ(Contents(), before) << (c.registering ? "register " : "unregister ") << c.body;
  }
  if constexpr (testhooks::kPlatformHooks) {
    // Directly beneath a root key, natively only: a slip here under Wine would empty the prefix's key.
    CreateKeyForTest(HKEY_CLASSES_ROOT, "CLSID\\Probe");
    RegistryScript script(&map);
    EXPECT_HR(script.Run("HKCR { Delete '' }", TRUE), DISP_E_EXCEPTION);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\Probe"));
  }
}

// A key that cannot be closed (the level's earlier key when the next one is created, or a key
// before its deletion, with or without a block walked first) fails the walk with exactly
// DISP_E_EXCEPTION; a register walk is then taken back.
TEST_F(ScriptTest, FailedKeyCloseIsDispExceptionAndTheBlockIsTakenBack) {
  NeedsLayerHooks("its failing calls", [&](auto) {
    const struct {
      const char* what;
      BOOL registering;
      std::vector<const char*> existing;
      const char* body;
      int failingClose;
      Lines after;
    } cases[] = {
        {"the earlier key, closed when the next is created", TRUE, {}, "First Second", 1, Lines{}},
        {"the key, closed before its deletion", FALSE, {"First"}, "First", 1, Lines{"\\First"}},
        // The walk stops there: the items after the block are not read at another level.
        {"the key, closed after its block", FALSE, {"Outer\\First\\Child", "Outer\\Sibling", "Sibling"},
         "Outer { First { Child } Sibling }", 2, Lines{"\\Outer", "\\Outer\\First", "\\Outer\\Sibling", "\\Sibling"}},
    };
    for (const auto& c : cases) {
      for (const char* key : c.existing) Create(key);
      testhooks::FailCall("RegCloseKey", c.failingClose);
      HRESULT hr = Run(c.body, c.registering);
      EXPECT_STREQ(testhooks::LastFailedOpportunity(), "RegCloseKey") << c.what;
      testhooks::ClearFaults();
      EXPECT_HR(hr, DISP_E_EXCEPTION) << c.what;
      EXPECT_EQ(Contents(), c.after) << c.what;
      for (const char* name : {"First", "Outer", "Sibling"}) RemoveTreeForTest(scratch.key(), name);
    }
  });
}

TEST_F(ScriptTest, KeywordsMatchInAnyCase) {
  SetString("Old", "Stale", "x");
  Create("Gone\\Deep");
  ASSERT_HR(Register("forceremove Old { Fresh } delete Gone NOREMOVE Kept vAL V = s x"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"|V=S:x", "\\Kept", "\\Old", "\\Old\\Fresh"}));
  ASSERT_HR(Unregister("NOREMOVE Kept"), S_OK);
  EXPECT_TRUE(Exists("Kept"));
}

// Only tab, line feed, carriage return and space separate tokens.
TEST_F(ScriptTest, VerticalTabAndFormFeedStayInsideAToken) {
  ASSERT_HR(Register("A\vB = s 'x' C\fD"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\A\vB", "\\A\vB|@=S:x", "\\C\fD"}));
}

TEST_F(ScriptTest, BraceTokens) {
  ASSERT_HR(Register("{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} = s x { {Inner} }"), S_OK);
  EXPECT_TRUE(Exists("{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}\\{Inner}"));
  // A quoted "}" closes the block like a bare one.
  EXPECT_HR(Register("Quoted { Inside '}' After"), S_OK);
  EXPECT_TRUE(Exists("Quoted\\Inside"));
  EXPECT_TRUE(Exists("After"));
}

TEST_F(ScriptTest, QuotedTokens) {
  ASSERT_HR(Register("'Two Words' = s 'a ''quoted'' {text} = %%' { val '' = s '' val 'x y' = s '''' }"
                     " 'NoRemove' Marked"),
            S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Marked", "\\Two Words", "\\Two Words|@=S:", "\\Two Words|x y=S:'"}));
  EXPECT_HR(Register("Open = s 'no end"), DISP_E_EXCEPTION);
  // A closing brace whose quote never closes ends no block.
  EXPECT_HR(RegistryScript(&map).Run("HKCU { '}", TRUE), DISP_E_EXCEPTION);
}

TEST_F(ScriptTest, TokenAndValueNameLimits) {
  const std::string long4094(4094, 't'), long4095(4095, 't');
  EXPECT_HR(Register("Tokens { val A = s '" + long4094 + "' }"), S_OK);
  EXPECT_HR(Register("Tokens { val B = s '" + long4095 + "' }"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("Tokens { val C = s " + long4095 + " }"), DISP_E_EXCEPTION);
  const std::string name259(259, 'n'), name260(260, 'n');
  EXPECT_HR(Register("Names { val " + name259 + " = s x }"), S_OK);
  EXPECT_HR(Register("Names { val '" + name260 + "' = s x }"), DISP_E_EXCEPTION);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "Tokens", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "A", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4095u);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "Names", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, name259.c_str(), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A double-byte character is copied whole when its two bytes and the terminator fit the buffer.
TEST_F(ScriptTest, DoubleByteCharacterAtTheLimitsFitsWithItsTerminatorOrFails) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  const std::string katakana = "\x83\x5C";
  EXPECT_HR(Register("Tokens { val A = s '" + std::string(4093, 't') + katakana + "' }"), S_OK) << "4095 bytes";
  EXPECT_HR(Register("Names { val '" + std::string(257, 'n') + katakana + "' = s x }"), S_OK) << "259 bytes";
  EXPECT_HR(Register("Names { val '" + std::string(258, 'n') + katakana + "' = s x }"), DISP_E_EXCEPTION)
      << "260 bytes";
}

TEST_F(ScriptTest, ValueWithoutAssignmentOrWithABadTypeFails) {
  EXPECT_HR(Register("val Name Next"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("Key = x 1"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("Key = s"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("Key = b 123"), E_FAIL);
  EXPECT_HR(Unregister("val Name Next"), DISP_E_EXCEPTION);
}

TEST_F(ScriptTest, UnregisterReadsTheBlockOfAnAbsentKeyAndGoesOnWithItsSiblings) {
  Create("Absent2");  // named inside the absent key's block: never looked at there
  Create("After");
  ASSERT_HR(Unregister("Absent = s x { Absent2 { val V = q 1 } } After"), S_OK);
  EXPECT_TRUE(Exists("Absent2"));
  EXPECT_FALSE(Exists("After"));
}

TEST_F(ScriptTest, UnregisterDecidesByWhatIsLeftInTheKey) {
  SetString("DefaultOnly", "", "x");
  SetString("NamedOnly", "Unlisted", "x");
  Create("WithSubkey\\Unlisted");
  SetString("Listed", "V", "x");
  Create("Listed\\Child");
  ASSERT_HR(Unregister("DefaultOnly NamedOnly = s x WithSubkey { Other } Listed { val V = s x Child }"), S_OK);
  EXPECT_FALSE(Exists("DefaultOnly"));
  EXPECT_FALSE(Exists("NamedOnly")) << "a key with an unlisted named value goes with it";
  EXPECT_TRUE(Exists("WithSubkey\\Unlisted"));
  EXPECT_FALSE(Exists("Listed"));
}

// An assignment after a walked block is passed over with the key it follows; after a key that is
// kept for an unlisted subkey, the walk reads on at the "=", so that the value's text is taken as
// the next key item.
TEST_F(ScriptTest, UnregisterPassesOverAnAssignmentAfterABlockOnlyWithItsKey) {
  for (bool kept : {false, true}) {
    Create("Key\\Listed");
    if (kept) Create("Key\\Unlisted");
    Create("Text");
    ASSERT_HR(Unregister("Key { Listed } = s Text"), S_OK) << kept;
    EXPECT_EQ(Exists("Key"), kept);
    EXPECT_EQ(Exists("Text"), !kept) << kept;
    RemoveTreeForTest(scratch.key(), "Key");
    RemoveTreeForTest(scratch.key(), "Text");
  }
}

TEST_F(ScriptTest, UnregisterKeepsNoRemoveAndDeletesTheNextSibling) {
  Create("Marked");
  Create("Next");
  ASSERT_HR(Unregister("NoRemove Marked Next"), S_OK);
  EXPECT_TRUE(Exists("Marked"));
  EXPECT_FALSE(Exists("Next"));
}

TEST_F(ScriptTest, UnregisterTakesABraceNamedKeyAfterAKeyItemAsAKeyName) {
  Create("Plain");
  Create("{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}");
  ASSERT_HR(Unregister("Plain {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}"), S_OK);
  EXPECT_FALSE(Exists("Plain"));
  EXPECT_FALSE(Exists("{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}"));
}

TEST_F(ScriptTest, UnregisterDeletesNamedValuesWithoutCheckingTheirType) {
  ASSERT_HR(Register("Key { val Listed = s x val Other = s y Sub }"), S_OK);
  ASSERT_HR(Unregister("Key { val Listed = q whatever Sub }"), S_OK);
  EXPECT_FALSE(Exists("Key")) << "its last named value goes with the key";
  ASSERT_HR(Register("Key = s d { val Listed = s x Sub }"), S_OK);
  ASSERT_HR(Unregister("Key = s d { val Listed = z 1 }"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Key", "\\Key|@=S:d", "\\Key\\Sub"}));
}

TEST_F(ScriptTest, RegisterThenUnregisterLeavesNothing) {
  const std::string body =
      "ForceRemove Top = s t { val A = s a val B = d 1 Mid { val C = b 00 Leaf = s l } Second } NoRemove Keep";
  Create("Keep");
  ASSERT_HR(Register(body), S_OK);
  ASSERT_HR(Unregister(body), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Keep"}));
}

TEST_F(ScriptTest, EmptyTextIsNothingAndWhiteSpaceAloneFails) {
  RegistryScript script(&map);
  EXPECT_HR(script.Run("", TRUE), S_OK);
  EXPECT_HR(script.Run("", FALSE), S_OK);
  EXPECT_HR(script.Run(" \t\r\n", TRUE), DISP_E_EXCEPTION);
  EXPECT_HR(script.Run(" \t\r\n", FALSE), DISP_E_EXCEPTION);
}

TEST_F(ScriptTest, RootBlocks) {
  RegistryScript script(&map);
  const std::string leaf = LeafOf(scratch.path());
  const std::string inner = "{ NoRemove Software { NoRemove ZAVAboutTests { NoRemove '" + leaf + "' { ";
  EXPECT_HR(script.Run(("hkey_current_USER " + inner + "Long } } } }").c_str(), TRUE), S_OK);
  EXPECT_HR(script.Run(("hkcu {anything " + inner.substr(2) + "Short } } } }").c_str(), TRUE), S_OK);
  EXPECT_TRUE(Exists("Long"));
  EXPECT_TRUE(Exists("Short"));
  EXPECT_HR(script.Run("HKCU{ }", TRUE), DISP_E_EXCEPTION);
  EXPECT_HR(script.Run("HKXX { }", TRUE), DISP_E_EXCEPTION);
  EXPECT_HR(script.Run("HKCU Software { }", TRUE), DISP_E_EXCEPTION);
  EXPECT_HR(script.Run("HKCU", TRUE), DISP_E_EXCEPTION);
}

TEST_F(ScriptTest, AFailedSecondRootBlockIsTakenBackAlone) {
  RegistryScript script(&map);
  const std::string leaf = LeafOf(scratch.path());
  auto block = [&](const std::string& body) {
    return "HKCU { NoRemove Software { NoRemove ZAVAboutTests { NoRemove '" + leaf + "' { " + body + " } } } }\r\n";
  };
  // A type letter that is no type fails before the second block is written, an odd number of
  // hexadecimal digits only when the value is stored, after which the block is taken back.
  const struct {
    const char* third;
    HRESULT result;
  } cases[] = {{"Third = x bad", DISP_E_EXCEPTION}, {"Third = b 123", E_FAIL}};
  for (const auto& c : cases) {
    RemoveTreeForTest(scratch.key(), "First");
    EXPECT_HR(script.Run((block("First { val V = s 1 }") + block(std::string("Second { val V = s 2 } ") + c.third)).c_str(),
                         TRUE),
              c.result)
        << c.third;
    EXPECT_EQ(Contents(), (Lines{"\\First", "\\First|V=S:1"})) << c.third;
  }
}

TEST_F(ScriptTest, MissingLastBraceFailsAndLeavesNothing) {
  RegistryScript script(&map);
  const std::string leaf = LeafOf(scratch.path());
  EXPECT_HR(script.Run(("HKCU { NoRemove Software { NoRemove ZAVAboutTests { NoRemove '" + leaf +
                        "' { Made { Inner } } } }").c_str(),
                       TRUE),
            DISP_E_EXCEPTION);
  EXPECT_FALSE(Exists("Made"));
}

// A script that ends after "Foo = s", before the value: registering writes nothing, and
// unregistering fails on the missing value before it comes to delete Foo, which holds a named value.
TEST_F(ScriptTest, ScriptEndingInsideAnAssignmentChangesNothing) {
  SetString("Foo", "", "old");
  SetString("Foo", "Kept", "x");
  const Lines before = Contents();
  RegistryScript script(&map);
  const std::string cut =
      "HKCU { NoRemove Software { NoRemove ZAVAboutTests { NoRemove '" + LeafOf(scratch.path()) + "' { Foo = s";
  for (BOOL registering : {TRUE, FALSE}) {
    EXPECT_HR(script.Run(cut.c_str(), registering), DISP_E_EXCEPTION) << registering;
    EXPECT_EQ(Contents(), before) << registering;
  }
}

TEST_F(ScriptTest, ExpansionFailuresComeFirst) {
  ASSERT_HR(map.Add(L"Value", L"expanded"), S_OK);
  EXPECT_HR(Register("Key = s '%VALUE%'"), S_OK);
  EXPECT_EQ(Contents(), (Lines{"\\Key", "\\Key|@=S:expanded"}));
  EXPECT_HR(Register("Other = s '%Missing%'"), DISP_E_EXCEPTION);
  EXPECT_HR(Register("Other = s '%A_name_that_is_longer_than_31_bytes%'"), E_FAIL);
  EXPECT_FALSE(Exists("Other"));
}

// A root block nested past the limit is refused before anything of it is written, so that no key
// is left which the walk that takes a failed block back could not reach either.
TEST_F(ScriptTest, NestingIsBounded) {
  // Three blocks of the scratch path and the root already count.
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "K { ";
    for (int i = 0; i < depth; ++i) text += "} ";
    return text;
  };
  const int free = RegistryScript::kMaxBlockDepth - 4;
  // From an empty scratch key, in both modes.
  for (BOOL registering : {TRUE, FALSE}) {
    EXPECT_HR(Run(nested(free + 1), registering), DISP_E_EXCEPTION) << registering;
    EXPECT_HR(Run(nested(100000), registering), DISP_E_EXCEPTION) << registering;
    EXPECT_EQ(Contents(), Lines{}) << registering;
  }
  EXPECT_HR(Unregister(nested(free)), S_OK);
  // A failure after a block at the limit: taking back what the walk wrote reaches as deep.
  EXPECT_HR(Register(nested(free) + "Bad = b 123"), E_FAIL);
  EXPECT_EQ(Contents(), Lines{});
  // Over a registration at the limit, the registration past it changes nothing.
  ASSERT_HR(Register(nested(free)), S_OK);
  const Lines chain = Contents();
  ASSERT_EQ(chain.size(), static_cast<size_t>(free));
  EXPECT_HR(Register(nested(free + 1)), DISP_E_EXCEPTION);
  EXPECT_EQ(Contents(), chain);
  // Unregistering walks the chain down to the block past the limit, where the walk stops: the
  // keys above it are not removed.
  EXPECT_HR(Unregister(nested(free + 1)), DISP_E_EXCEPTION);
  EXPECT_TRUE(Exists("K"));
  // Blocks after value items, which belong to the level's latest key, count as deep.
  auto nestedAfterValues = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "K Val V = s 'v' { ";
    for (int i = 0; i < depth; ++i) text += "} ";
    return text;
  };
  ASSERT_HR(Register(nestedAfterValues(free)), S_OK);
  const Lines withValues = Contents();
  EXPECT_HR(Register(nestedAfterValues(free + 1)), DISP_E_EXCEPTION);
  EXPECT_EQ(Contents(), withValues);
}

TEST(RootKeyFromName, AllFourteenNamesInAnyCase) {
  const struct {
    const char* name;
    HKEY key;
  } cases[] = {
      {"HKCR", HKEY_CLASSES_ROOT},           {"hkcu", HKEY_CURRENT_USER},
      {"HkLm", HKEY_LOCAL_MACHINE},          {"HKU", HKEY_USERS},
      {"HKPD", HKEY_PERFORMANCE_DATA},       {"HKDD", HKEY_DYN_DATA},
      {"HKCC", HKEY_CURRENT_CONFIG},         {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"hkey_local_machine", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},            {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
      {"HKEY_DYN_DATA", HKEY_DYN_DATA},      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"HKCR{", nullptr},                    {"HKEY", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(RootKeyFromName(c.name), c.key) << c.name;
}

}  // namespace
