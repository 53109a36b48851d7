// The code-page conversions' flags, held to Windows' rules on the native layer and under Wine.
#include <gtest/gtest.h>

#include <climits>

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
    if (!row.valid && row.wineTakesIt && RunningUnderWine()) continue;
    WCHAR wide[8] = {};
    SetLastError(0);
    int converted = MultiByteToWideChar(row.codePage, row.flags, "abc", -1, wide, 8);
    EXPECT_EQ(converted, row.valid ? 4 : 0) << "MultiByteToWideChar, code page " << row.codePage << ", flags " << row.flags;
    if (!row.valid) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  }
  for (const FlagsRow& row : kWideCharFlags) {
    if (!row.valid && row.wineTakesIt && RunningUnderWine()) continue;
    const WCHAR text[] = {'a', 'b', 'c', 0};
    char narrow[8] = {};
    SetLastError(0);
    int converted = WideCharToMultiByte(row.codePage, row.flags, text, -1, narrow, 8, nullptr, nullptr);
    EXPECT_EQ(converted, row.valid ? 4 : 0) << "WideCharToMultiByte, code page " << row.codePage << ", flags " << row.flags;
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
