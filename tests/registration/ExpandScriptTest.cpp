// The expansion of replacement markers and the replacement map beneath it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/Holders.h"
#include "support/FaultSweep.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "platform/testhooks.h"
#include "registration/ExpandScript.h"
#include "registration/ReplacementMap.h"
#include "registration/TextBuilder.h"

namespace {

// Wide texts are built as char16_t: natively wchar_t is made 2 bytes wide, which std::wstring's
// compiled parts do not know of.
LPCWSTR W(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }
std::u16string U(LPCWSTR text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"<null>"; }
std::u16string Number(const char16_t* prefix, int i) {
  std::u16string text = prefix;
  for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
  return text;
}

struct Expansion {
  HRESULT hr;
  std::string text;
};

Expansion Expand(const ReplacementMap& map, const std::string& script) {
  LPSTR expanded = reinterpret_cast<LPSTR>(1);
  HRESULT hr = ExpandScript(map, script.c_str(), &expanded);
  TaskMemory<char> owned(expanded);
  if (FAILED(hr)) {
    EXPECT_EQ(expanded, nullptr) << "a failed expansion hands out no text: " << script;
    owned.release();
    return {hr, ""};
  }
  return {hr, expanded ? std::string(expanded) : "<null>"};
}

TEST(ExpandScript, TableOfMarkers) {
  ReplacementMap map;
  ASSERT_HR(map.Add(L"Module", L"C:\\Dir\\ZAVAbout.dll"), S_OK);
  ASSERT_HR(map.Add(L"Loop", L"%MODULE%"), S_OK);
  ASSERT_HR(map.Add(L"N31_aaaaaaaaaaaaaaaaaaaaaaaaaaa", L"thirty-one"), S_OK);
  ASSERT_HR(map.Add(L"N32_aaaaaaaaaaaaaaaaaaaaaaaaaaaa", L"thirty-two"), S_OK);
  ASSERT_HR(map.Add(L"twin", L"first"), S_OK);
  ASSERT_HR(map.Add(L"TWIN", L"second"), S_OK);
  const struct {
    const char* script;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {"%MODULE%", S_OK, "C:\\Dir\\ZAVAbout.dll"},
      {"%module%", S_OK, "C:\\Dir\\ZAVAbout.dll"},
      {"a %Module% b", S_OK, "a C:\\Dir\\ZAVAbout.dll b"},
      {"100%%", S_OK, "100%"},
      {"%%%Module%%%", S_OK, "%C:\\Dir\\ZAVAbout.dll%"},
      {"%%MODULE%%", S_OK, "%MODULE%"},
      {"s '%MODULE%'", S_OK, "s 'C:\\Dir\\ZAVAbout.dll'"},
      {"%Loop%", S_OK, "%MODULE%"},
      {"%", DISP_E_EXCEPTION, ""},
      {"end %", DISP_E_EXCEPTION, ""},
      {"%Module", DISP_E_EXCEPTION, ""},
      {"%N31_aaaaaaaaaaaaaaaaaaaaaaaaaaa%", S_OK, "thirty-one"},
      {"%N32_aaaaaaaaaaaaaaaaaaaaaaaaaaaa%", E_FAIL, ""},
      {"%Unknown_but_far_too_long_a_name_%", E_FAIL, ""},
      {"%Unknown%", DISP_E_EXCEPTION, ""},
      {"%twin%", S_OK, "first"},
      {"%Twin%", S_OK, "first"},
      {"", S_OK, ""},
      {"no markers at all", S_OK, "no markers at all"},
  };
  for (const auto& c : cases) {
    Expansion result = Expand(map, c.script);
    EXPECT_HR(result.hr, c.hr) << c.script;
    EXPECT_EQ(result.text, c.text) << c.script;
  }
}

TEST(ExpandScript, EmptyScriptIsALoneTerminator) {
  ReplacementMap map;
  LPSTR expanded = nullptr;
  ASSERT_HR(ExpandScript(map, "", &expanded), S_OK);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(expanded[0], '\0');
  CoTaskMemFree(expanded);
}

TEST(ExpandScript, ValuesLongerThanTheScriptGrowTheBuffer) {
  ReplacementMap map;
  std::u16string longValue(5000, u'v');
  ASSERT_HR(map.Add(L"M", W(longValue)), S_OK);
  Expansion result = Expand(map, "[%M%][%M%]");
  ASSERT_HR(result.hr, S_OK);
  EXPECT_EQ(result.text, "[" + std::string(5000, 'v') + "][" + std::string(5000, 'v') + "]");
}

TEST(TextBuilder, StartsAtTheGivenCapacityAndDoubles) {
  TextBuilder builder;
  ASSERT_HR(builder.Start(4), S_OK);
  EXPECT_EQ(builder.capacity(), 4u);
  for (const char* p = "abcde"; *p; ++p) ASSERT_HR(builder.AppendChar(p), S_OK);
  EXPECT_EQ(builder.capacity(), 8u);
  EXPECT_EQ(builder.count(), 5u);
  const char terminator[2] = {};  // the second zero keeps the lead-byte test's read in bounds
  ASSERT_HR(builder.AppendChar(terminator), S_OK);
  TaskMemory<char> text(builder.Release());
  EXPECT_STREQ(text.get(), "abcde");
}

TEST(ReplacementMap, EleventhAddDoublesTheArrayAndKeepsEveryPair) {
  ReplacementMap map;
  EXPECT_EQ(map.capacity(), 10);
  for (int i = 0; i < 11; ++i) {
    ASSERT_HR(map.Add(W(Number(u"Name", i)), W(Number(u"Value", i))), S_OK);
  }
  EXPECT_EQ(map.count(), 11);
  EXPECT_EQ(map.capacity(), 20);
  for (int i = 0; i < 11; ++i) {
    std::string name = "NAME" + std::to_string(i);
    EXPECT_EQ(U(map.Lookup(name.c_str())), Number(u"Value", i)) << name;
  }
}

TEST(ReplacementMap, ClearForgetsEveryPairAndTakesNewOnes) {
  ReplacementMap map;
  ASSERT_HR(map.Add(L"Module", L"old"), S_OK);
  EXPECT_HR(map.Clear(), S_OK);
  EXPECT_EQ(map.count(), 0);
  EXPECT_EQ(map.capacity(), 10);
  EXPECT_EQ(map.Lookup("Module"), nullptr);
  ASSERT_HR(map.Add(L"module", L"new"), S_OK);
  EXPECT_EQ(U(map.Lookup("MODULE")), u"new");
}

TEST(ReplacementMap, KeepsItsOwnCopies) {
  ReplacementMap map;
  wchar_t name[] = L"Module";
  wchar_t value[] = L"path";
  ASSERT_HR(map.Add(name, value), S_OK);
  name[0] = L'X';
  value[0] = L'X';
  EXPECT_EQ(U(map.Lookup("Module")), u"path");
}

// Code page 932: 0x83 0x25 is one katakana character whose second byte has the value of "%".
TEST(ExpandScript, DoubleByteCharactersAreTakenWhole) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ReplacementMap map;
  // U+30C6 U+30B9 U+30C8 are 0x83 0x65, 0x83 0x58, 0x83 0x67 in code page 932.
  ASSERT_HR(map.Add(L"Module", L"\x30C6\x30B9\x30C8"), S_OK);
  const struct {
    const char* script;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {"\x83\x25", S_OK, "\x83\x25"},
      {"a\x83\x25" "b", S_OK, "a\x83\x25" "b"},
      {"%Module%\x83\x25", S_OK, "\x83\x65\x83\x58\x83\x67\x83\x25"},
      {"%Mod\x83\x25ule%", DISP_E_EXCEPTION, ""},
      {"%Mod\x83\x25", DISP_E_EXCEPTION, ""},
  };
  for (const auto& c : cases) {
    Expansion result = Expand(map, c.script);
    EXPECT_HR(result.hr, c.hr) << c.script;
    EXPECT_EQ(result.text, c.text) << c.script;
  }
}

// Names and values are converted in the ANSI code page and compared without regard to case there.
// In 1252 u-umlaut is 0xFC (0x81 in the OEM code page beside it); in UTF-8 a katakana letter takes
// three bytes for its one UTF-16 unit, a character outside the BMP four for its two.
TEST(ExpandScript, NamesAndValuesAreConvertedInTheAnsiCodePage) {
  ReplacementMap map;
  ASSERT_HR(map.Add(L"Module", L"C:\\M\u00FCller\\ZAVAbout.dll"), S_OK);
  ASSERT_HR(map.Add(L"Gr\u00FC\u00DFe", L"caf\u00E9"), S_OK);
  ASSERT_HR(map.Add(L"Kana", L"\u30AD\u30EB\u30C9\u30E9\u30F3"), S_OK);
  ASSERT_HR(map.Add(L"\u540D\u524D", L"\U0001F511"), S_OK);
  const struct {
    UINT codePage;
    const char* script;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {1252, "s '%Module%'", S_OK, "s 'C:\\M\xFCller\\ZAVAbout.dll'"},
      {1252, "%Gr\xFC\xDF" "e%", S_OK, "caf\xE9"},
      {1252, "%GR\xDC\xDF" "E%", S_OK, "caf\xE9"},
      {1252, "%Gr\x81\xE1" "e%", DISP_E_EXCEPTION, ""},
      {CP_UTF8, "s '%Module%'", S_OK, "s 'C:\\M\xC3\xBCller\\ZAVAbout.dll'"},
      {CP_UTF8, "a%KANA%b", S_OK, "a\xE3\x82\xAD\xE3\x83\xAB\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xB3" "b"},
      {CP_UTF8, "%\xE5\x90\x8D\xE5\x89\x8D%", S_OK, "\xF0\x9F\x94\x91"},
      {CP_UTF8, "%\xE5\x90\x8D%", DISP_E_EXCEPTION, ""},
  };
  for (const auto& c : cases) {
    if (!UseCodePage(c.codePage)) continue;
    Expansion result = Expand(map, c.script);
    EXPECT_HR(result.hr, c.hr) << "code page " << c.codePage << ": " << c.script;
    EXPECT_EQ(result.text, c.text) << "code page " << c.codePage << ": " << c.script;
  }
}

// Eleven pairs, so that the eleventh Add grows the array: whichever allocation fails, only the
// Add that made it answers E_OUTOFMEMORY, and the map holds exactly the other ten pairs in its
// ten slots; a failed growth leaves the array as it was.
TEST(ReplacementMapFaults, AFailedAddLeavesTheMapAsItWas) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    struct Outcome {
      std::vector<HRESULT> results;
      bool faultInAdds = false;  // the armed fault was hit before the lookups
      int count = 0, capacity = 0;
      std::vector<std::u16string> found;
    } outcome;
    int runs = SweepAllocationFaults(
        [&] {
          outcome = Outcome();
          ReplacementMap map;
          for (int i = 0; i < 11; ++i) outcome.results.push_back(map.Add(W(Number(u"Name", i)), W(Number(u"Value", i))));
          outcome.faultInAdds = *testhooks::LastFailedOpportunity() != '\0';
          outcome.count = map.count();
          outcome.capacity = map.capacity();
          for (int i = 0; i < 11; ++i) outcome.found.push_back(U(map.Lookup(("NAME" + std::to_string(i)).c_str())));
        },
        [&](const FaultRun& run) {
          int failed = -1;
          for (int i = 0; i < 11; ++i) {
            if (outcome.results[i] == S_OK) continue;
            EXPECT_HR(outcome.results[i], E_OUTOFMEMORY) << "run " << run.n << ", Add " << i;
            if (failed < 0) failed = i;
          }
          if (run.clean()) {
            EXPECT_EQ(failed, -1);
            EXPECT_EQ(outcome.capacity, 20);
          }
          EXPECT_EQ(failed >= 0, outcome.faultInAdds) << "run " << run.n << ": an allocation failed unreported";
          if (failed < 0 || outcome.capacity == 0) return;  // the array itself could not be made
          EXPECT_EQ(outcome.count, 10) << "run " << run.n << ": Add " << failed << " failed";
          EXPECT_EQ(outcome.capacity, 10) << "run " << run.n << ": Add " << failed << " failed";
          for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(outcome.found[i], i == failed ? u"<null>" : Number(u"Value", i)) << "run " << run.n << ", pair " << i;
          }
        });
    EXPECT_GT(runs, 30);
  });
}

TEST(ExpandScriptFaults, EveryFailureIsOutOfMemoryAndLeavesNothing) {
  NeedsLayerHooks("its fault sweep", [&](auto) {
    const std::string script = "a%Module%b%%c";
    const std::string expected = "a" + std::string(300, 'm') + "b%c";
    Expansion result;
    int runs = SweepFaults(
        [&] {
          ReplacementMap map;
          HRESULT hr = map.Add(L"Module", W(std::u16string(300, u'm')));
          result = SUCCEEDED(hr) ? Expand(map, script) : Expansion{hr, ""};
        },
        [&](const FaultRun& run) {
          if (run.clean()) {
            EXPECT_HR(result.hr, S_OK);
            EXPECT_EQ(result.text, expected);
          } else if (run.failed == "WideCharToMultiByte") {
            // A name that cannot be converted matches nothing; a value that cannot be converted fails.
            EXPECT_TRUE(FAILED(result.hr)) << run.n;
          } else {
            EXPECT_HR(result.hr, E_OUTOFMEMORY) << "opportunity " << run.n << ": " << run.failed;
          }
        });
    EXPECT_GT(runs, 5);
  });
}

}  // namespace
