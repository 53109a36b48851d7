// The version services on the fixture images, on Wine's version.dll and on the native layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/Fixtures.h"
#include "support/Platform.h"

namespace {

// Reads the version block of an image in two steps, first its size and then its bytes. An image
// without one gives an empty vector, so the callers assert that it isn't empty before they query
// it. VerQueryValueA returns pointers into this buffer, so the vector must outlive them.
std::vector<BYTE> ReadBlock(const std::string& path) {
  // Starts non-zero so that the check for 0 proves the call wrote it.
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  if (size) EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data())) << path;
  return block;
}

TEST(VersionInfo, FixedInformationHoldsFileAndProductVersions) {
  std::vector<BYTE> block = ReadBlock(FixturePath("versioned.exe"));
  ASSERT_FALSE(block.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
  // Each half packs two 16-bit parts, the higher first: 0x00010002 and 0x00030004 make 1.2.3.4.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00090008u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00070006u);
}

TEST(VersionInfo, ChildBlocksAreFoundByKeyWithoutCase) {
  std::vector<BYTE> block = ReadBlock(FixturePath("versioned.exe"));
  ASSERT_FALSE(block.empty());
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                             &length));
  // The length of this binary value counts bytes: one pair of WORDs, language and code page.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x409);
  // 1200 is 0x04B0, so the pair 0x0409, 0x04B0 spells the string table's key 040904B0 used below.
  EXPECT_EQ(translation[1], 1200);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\stringfileinfo\\040904B0\\ProductVersion",
                             reinterpret_cast<LPVOID*>(&text), &length));
  EXPECT_STREQ(text, "9.8.7.6");
  // Only the last key is missing here.
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Absent", reinterpret_cast<LPVOID*>(&text),
                              &length));
}

// Windows documents a length of 0 for a name that has no value; the query itself succeeds.
TEST(VersionInfo, RootWithoutFixedInformationGivesLengthZero) {
  std::vector<BYTE> block = ReadBlock(FixturePath("rootless.exe"));
  ASSERT_FALSE(block.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 99;
  BOOL found = VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length);
  EXPECT_TRUE(found);
  EXPECT_EQ(length, 0u);
}

TEST(VersionInfo, NoBlockAndNoFileGiveSizeZero) {
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {FixturePath("plain.exe"), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {FixturePath("absent.exe"), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD handle = 99;
    // Cleared so that an error left by the previous row can't satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(c.path.c_str(), &handle), 0u) << c.path;
    // Wine reports ERROR_RESOURCE_DATA_NOT_FOUND where Windows names the missing resource type.
    if (!RunningUnderWine() || c.error != ERROR_RESOURCE_TYPE_NOT_FOUND) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
}

}  // namespace
