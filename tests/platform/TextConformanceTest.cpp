// The code pages: the OEM code page beside each ANSI one, their conversions, lead bytes and
// character steps, and the conversions' flags, held to Windows' rules on the native layer and
// under Wine (which runs in the ANSI code page of its locale: 1252, or 932 in a Japanese one).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/Platform.h"

namespace {

struct FlagsRow {
  UINT codePage;
  DWORD flags;
  bool valid;
  bool wineTakesIt;  // invalid, but Wine converts it anyway: the row is not run under Wine
};

// Windows: any undocumented bit, MB_PRECOMPOSED with MB_COMPOSITE, and for UTF-8 every flag but the
// invalid-characters one are ERROR_INVALID_FLAGS.
const FlagsRow kMultiByteFlags[] = {
    {CP_ACP, 0, true, false},
    {CP_ACP, MB_PRECOMPOSED, true, false},
    {CP_ACP, MB_ERR_INVALID_CHARS, true, false},
    {CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, false, true},
    {CP_ACP, 0x10, false, false},
    {CP_ACP, 0xFFFFFFFF, false, false},
    {CP_UTF8, MB_ERR_INVALID_CHARS, true, false},
    {CP_UTF8, MB_PRECOMPOSED, false, true},
};

const FlagsRow kWideCharFlags[] = {
    {CP_ACP, 0, true, false},
    {CP_ACP, WC_NO_BEST_FIT_CHARS, true, false},
    {CP_ACP, 0x1, false, false},
    {CP_ACP, 0x2, false, false},
    {CP_ACP, 0xFFFFFFFF, false, false},
    {CP_UTF8, WC_ERR_INVALID_CHARS, true, false},
    {CP_UTF8, WC_NO_BEST_FIT_CHARS, false, true},
};

TEST(CodePages, ConversionsRefuseTheFlagsWindowsRefuses) {
  for (const FlagsRow& row : kMultiByteFlags) {
    SCOPED_TRACE(testing::Message() << "code page " << row.codePage << ", flags " << row.flags);
    if (!row.valid && row.wineTakesIt && RunningUnderWine()) continue;
    WCHAR wide[8] = {};
    SetLastError(0);
    int converted = MultiByteToWideChar(row.codePage, row.flags, "abc", -1, wide, 8);
    EXPECT_EQ(converted, row.valid ? 4 : 0) << "MultiByteToWideChar, code page " << row.codePage << ", flags " << row.flags;
    if (!row.valid) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  }
  for (const FlagsRow& row : kWideCharFlags) {
    SCOPED_TRACE(testing::Message() << "code page " << row.codePage << ", flags " << row.flags);
    if (!row.valid && row.wineTakesIt && RunningUnderWine()) continue;
    const WCHAR text[] = {'a', 'b', 'c', 0};
    char narrow[8] = {};
    SetLastError(0);
    int converted = WideCharToMultiByte(row.codePage, row.flags, text, -1, narrow, 8, nullptr, nullptr);
    EXPECT_EQ(converted, row.valid ? 4 : 0) << "WideCharToMultiByte, code page " << row.codePage << ", flags " << row.flags;
    if (!row.valid) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  }
}

// The ANSI code pages of Windows that the tests know, each with the OEM code page beside it.
const struct {
  UINT ansi;
  UINT oem;
} kCodePages[] = {{1252, 437}, {932, 932}, {CP_UTF8, CP_UTF8}};

TEST(CodePages, TheOemCodePageIsTheOneWindowsSetsBesideTheAnsiOne) {
  for (const auto& pages : kCodePages) {
    SCOPED_TRACE(testing::Message() << "code page " << pages.ansi);
    if (!UseCodePage(pages.ansi)) continue;
    EXPECT_EQ(GetACP(), pages.ansi);
    EXPECT_EQ(GetOEMCP(), pages.oem) << "beside " << pages.ansi;
  }
}

std::u16string Widened(UINT codePage, const std::string& bytes) {
  WCHAR wide[32] = {};
  int units = MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, wide, 32);
  return units > 0 ? std::u16string(reinterpret_cast<const char16_t*>(wide), units - 1) : u"<failed>";
}

std::string Narrowed(UINT codePage, const std::u16string& text) {
  char narrow[64] = {};
  int bytes = WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(text.c_str()), -1, narrow, 64, nullptr, nullptr);
  return bytes > 0 ? std::string(narrow, bytes - 1) : "<failed>";
}

// Each text converts both ways in the code page named, with the ANSI code page `ansi` set (0:
// any). The OEM code page of a Western system holds u-umlaut at 0x81 and has superscript n at
// 1252's u-umlaut; a Japanese one converts as 932; UTF-8 takes three bytes for a katakana letter
// and four for a character outside the BMP, whose UTF-16 form is a surrogate pair.
const struct {
  UINT ansi;
  UINT codePage;
  const char* bytes;
  std::u16string text;
} kConversions[] = {
    {1252, CP_ACP, "M\xFCller", u"M\u00FCller"},
    {1252, CP_OEMCP, "M\x81ller", u"M\u00FCller"},
    {1252, CP_OEMCP, "\xFC", u"\u207F"},
    {1252, CP_ACP, "\x81", u"\u0081"},
    {932, CP_ACP, "\x83\x65\x83\x58\x83\x67", u"\u30C6\u30B9\u30C8"},
    {932, CP_OEMCP, "\x83\x65\x83\x58\x83\x67", u"\u30C6\u30B9\u30C8"},
    {CP_UTF8, CP_ACP, "\xE3\x82\xAD\xE3\x83\xAB", u"\u30AD\u30EB"},
    {CP_UTF8, CP_OEMCP, "\xE3\x82\xAD\xE3\x83\xAB", u"\u30AD\u30EB"},
    {CP_UTF8, CP_ACP, "k\xF0\x9F\x94\x91", u"k\U0001F511"},
    {0, 437, "\x81", u"\u00FC"},
    {0, 1252, "\xFC", u"\u00FC"},
    {0, CP_UTF8, "M\xC3\xBCller", u"M\u00FCller"},
};

TEST(CodePages, EachCodePageConvertsBothWays) {
  for (const auto& pages : kCodePages) {
    SCOPED_TRACE(testing::Message() << "code page " << pages.ansi);
    if (!UseCodePage(pages.ansi)) continue;
    for (const auto& row : kConversions) {
      if (row.ansi != 0 && row.ansi != pages.ansi) continue;
      EXPECT_EQ(Widened(row.codePage, row.bytes), row.text) << "ANSI " << pages.ansi << ", code page " << row.codePage
                                                            << ": " << row.bytes;
      EXPECT_EQ(Narrowed(row.codePage, row.text), row.bytes) << "ANSI " << pages.ansi << ", code page " << row.codePage;
    }
  }
}

// UTF-8 gives U+FFFD for a byte that starts no character, and writes it for a lone surrogate.
TEST(CodePages, Utf8ReplacesWhatItCannotHold) {
  EXPECT_EQ(Widened(CP_UTF8, "a\xFF" "b"), u"a\uFFFD" "b");
  EXPECT_EQ(Narrowed(CP_UTF8, u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
}

// The offsets at which CharNextA stops, from the start to the terminator.
std::vector<int> Steps(const char* text) {
  std::vector<int> steps;
  for (const char* p = text; *p;) {
    const char* next = CharNextA(p);
    if (next <= p) break;
    p = next;
    steps.push_back(static_cast<int>(p - text));
  }
  return steps;
}

// In 932 a lead byte and its trail byte (which may have the value of a backslash) are one
// character, and a lead byte just before the terminator stands alone. UTF-8 has no lead byte for
// IsDBCSLeadByte, yet CharNextA steps over its characters of two, three and four bytes whole.
TEST(CodePages, LeadBytesAndCharacterSteps) {
  const struct {
    UINT ansi;
    std::vector<BYTE> leadBytes;
    const char* text;
    std::vector<int> steps;
  } kCases[] = {
      {1252, {}, "a\xFC" "b", {1, 2, 3}},
      {932, {0x81, 0x83, 0x9F, 0xE0, 0xFC}, "\x83\x5C" "a\x83\x65", {2, 3, 5}},
      {932, {0x81, 0x83, 0x9F, 0xE0, 0xFC}, "a\x83", {1, 2}},
      {CP_UTF8, {}, "a\xC3\xBC\xE3\x82\xAD\xF0\x9F\x94\x91" "b", {1, 3, 6, 10, 11}},
  };
  for (const auto& c : kCases) {
    if (!UseCodePage(c.ansi)) continue;
    for (int byte = 0; byte < 256; ++byte) {
      bool lead = false;
      for (BYTE b : c.leadBytes) lead = lead || b == byte;
      if (c.ansi == 932 && !lead) continue;  // the rows name some of 932's lead bytes, not all
      EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE, lead) << "code page " << c.ansi << ", byte " << byte;
    }
    if (c.ansi == 932) {
      for (BYTE single : {0x41, 0x5C, 0x80, 0xA0, 0xA5, 0xDF, 0xFD}) {
        EXPECT_FALSE(IsDBCSLeadByte(single)) << "code page 932, byte " << static_cast<int>(single);
      }
    }
    EXPECT_EQ(Steps(c.text), c.steps) << "code page " << c.ansi << ": " << c.text;
  }
}

// With UTF-8 as the ANSI code page, CP_ACP takes UTF-8's flags: MB_PRECOMPOSED is refused.
TEST(CodePages, AUtf8AnsiCodePageRefusesWhatUtf8Refuses) {
  if (!UseCodePage(CP_UTF8)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 65001";
  const FlagsRow kRows[] = {
      {CP_ACP, 0, true, false},
      {CP_ACP, MB_ERR_INVALID_CHARS, true, false},
      {CP_ACP, MB_PRECOMPOSED, false, false},
      {CP_OEMCP, MB_PRECOMPOSED, false, false},
  };
  for (const FlagsRow& row : kRows) {
    SCOPED_TRACE(testing::Message() << "code page " << row.codePage << ", flags " << row.flags);
    WCHAR wide[8] = {};
    SetLastError(0);
    int converted = MultiByteToWideChar(row.codePage, row.flags, "abc", -1, wide, 8);
    EXPECT_EQ(converted, row.valid ? 4 : 0) << "code page " << row.codePage << ", flags " << row.flags;
    if (!row.valid) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  }
}

// Only -1 is documented as the length of a terminated text; the layer refuses every other
// negative length, which Wine takes as -1.
TEST(CodePages, ConversionsRefuseNegativeLengthsOtherThanMinusOne) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine reads every negative length as -1";
  const WCHAR text[] = {'a', 'b', 'c', 0};
  for (int length : {-2, -100, INT_MIN}) {
    WCHAR wide[8] = {};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", length, wide, 8), 0) << length;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << length;
    char narrow[8] = {};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, length, narrow, 8, nullptr, nullptr), 0) << length;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << length;
  }
}

}  // namespace
