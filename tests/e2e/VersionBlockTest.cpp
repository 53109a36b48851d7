// The version block of the built DLL, read back through the platform's version services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/LoadedLibrary.h"

namespace {

class VersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    std::string path = ProductDllPath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << path;
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block_.data()));
  }
  std::string String(const char* name) {
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) return "<missing>";
    return std::string(text, length && text[length - 1] == '\0' ? length - 1 : length);
  }
  std::vector<BYTE> block_;
};

TEST_F(VersionBlock, FixedPartCarriesFileAndProductVersions) {
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block_.data(), "\\", reinterpret_cast<void**>(&info), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00920000u);  // 146.0
  EXPECT_EQ(info->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwProductVersionLS, 0u);
  EXPECT_EQ(info->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(info->dwFileFlags, 0u);
  EXPECT_EQ(info->dwFileOS, 0x00040004u);
  EXPECT_EQ(info->dwFileType, 0u);
  EXPECT_EQ(info->dwFileSubtype, 0u);
  EXPECT_EQ(info->dwFileDateMS, 0u);
  EXPECT_EQ(info->dwFileDateLS, 0u);
}

TEST_F(VersionBlock, StringsAreTheProductsOwn) {
  const struct {
    const char* name;
    const char* text;
  } kStrings[] = {
      {"CompanyName", "Varnholt Corporation"}, {"FileDescription", "Roster Callback"},
      {"FileVersion", "1.0.146"},              {"LegalTrademarks", ""},
      {"ProductName", "Keldrun"},              {"ProductVersion", "1.0"},
  };
  for (const auto& expected : kStrings) EXPECT_EQ(String(expected.name), expected.text) << expected.name;
}

TEST_F(VersionBlock, TranslationIsUsEnglishUnicode) {
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);
}

}  // namespace
