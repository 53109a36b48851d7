// The file and OS-version calls that the library relies on, pinned on Wine and on the native
// layer alike.
#include <gtest/gtest.h>

#include <string>

#include "platform/testhooks.h"
#include "platform/win32.h"
#include "support/ScratchFiles.h"

namespace {

HANDLE OpenForQuery(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The layer counts open handles; Windows offers no such count, so there the check is skipped.
void ExpectOpenHandles(long expected) {
#ifndef _WIN32
  EXPECT_EQ(testhooks::ReadCounters().openHandles, expected);
#endif
}

TEST(Files, MissingFileOrDirectoryGivesInvalidHandleAndWindowsError) {
  ScratchFiles files;
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {files.PathOf("absent.exe"), ERROR_FILE_NOT_FOUND},
      {files.PathOf("nodir\\absent.exe"), ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(OpenForQuery(c.path), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  ExpectOpenHandles(0);
}

TEST(Files, QueryHandleGivesSizeWithoutReadAccess) {
  ScratchFiles files;
  files.Write("seven.bin", "1234567");
  HANDLE file = OpenForQuery(files.PathOf("seven.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  ExpectOpenHandles(1);
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 7u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), 7u);
  char buffer[8];
  DWORD read = 99;
  EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(file));
  ExpectOpenHandles(0);
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  ScratchFiles files;
  files.Write("MixedCase.DLL", "x");
  HANDLE file = OpenForQuery(files.PathOf("mixedcase.dll"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  CloseHandle(file);
}

TEST(Files, ReadGivesTheBytesThenZeroAtTheEnd) {
  ScratchFiles files;
  files.Write("text.txt", "abc\r\ndef");
  HANDLE file = CreateFileA(files.PathOf("text.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 5, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "abc\r\n");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "def");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
}

TEST(Files, DirectoryIsNotOpenedAsAFile) {
  ScratchFiles files;
  files.MakeDirectory("sub");
  EXPECT_EQ(OpenForQuery(files.PathOf("sub")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Files, SizeAboveFourGigabytesKeepsItsHighPart) {
  ScratchFiles files;
  const unsigned long long size = (5ull << 32) + 12345;
  files.WriteSized("huge.bin", size);
  HANDLE file = OpenForQuery(files.PathOf("huge.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(file, &high), 12345u);
  EXPECT_EQ(high, 5u);
  CloseHandle(file);
}

TEST(Files, ClosingAClosedHandleFails) {
  ScratchFiles files;
  files.Write("once.bin", "1");
  HANDLE file = OpenForQuery(files.PathOf("once.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
#ifndef _WIN32
  // Windows raises an exception for a bad handle under a debugger; only the layer is asked.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
#endif
}

TEST(OsVersion, AnswersOnlyTheSizesItKnows) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_EQ(sizeof(info), 148u);
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

#ifndef _WIN32
TEST(OsVersion, PlatformIdFollowsTheHook) {
  testhooks::SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
}
#endif

}  // namespace
