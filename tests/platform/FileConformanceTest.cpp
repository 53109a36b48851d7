// The file and OS-version calls that the library relies on, pinned on Wine and on the native
// layer alike.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "platform/testhooks.h"
#include "platform/win32.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "support/ScratchFiles.h"

namespace {

// Checks what the Win32 file calls, GetModuleFileNameA and GetVersionExA answer, comparing results
// with expected values and, for refusals, the last-error code. The file tests build their files in
// a ScratchFiles, open them through small CreateFileA wrappers and close the handles again,
// because ExpectOpenHandles reads one count shared by all open handles. Tables of cases drive the
// sharing and permission rules. Tests that switch the native layer's behaviour run inside
// NeedsLayerHooks. OpenForQuery asks for access 0, which is enough for a file's size but not for
// its data.
HANDLE OpenForQuery(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The layer counts open handles; Windows offers no such count, so there the check is skipped.
void ExpectOpenHandles(long expected) {
  // This function is no template, so the branch is compiled even where kPlatformHooks is false:
  // ReadCounters must be declared there too, though it is not called.
  if constexpr (testhooks::kPlatformHooks) {
    EXPECT_EQ(testhooks::ReadCounters().openHandles, expected);
  }
}

// The two cases differ in which part of the path is missing: the last name gives
// ERROR_FILE_NOT_FOUND, a folder before it gives ERROR_PATH_NOT_FOUND.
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
    // Clears the code first, so that a failed open which sets none cannot pass on what an earlier
    // call left.
    SetLastError(0);
    EXPECT_EQ(OpenForQuery(c.path), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  // A failed open must not leave a handle in the count.
  ExpectOpenHandles(0);
}

TEST(Files, QueryHandleGivesSizeWithoutReadAccess) {
  ScratchFiles files;
  files.Write("seven.bin", "1234567");
  HANDLE file = OpenForQuery(files.PathOf("seven.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  ExpectOpenHandles(1);
  // Starts at 99 so that a call which does not write the high part is noticed; a file this small
  // must give 0.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 7u);
  EXPECT_EQ(high, 0u);
  // The pointer for the high part may be null; the low part is then all the caller gets.
  EXPECT_EQ(GetFileSize(file, nullptr), 7u);
  char buffer[8];
  DWORD read = 99;
  // The buffer has room for all 7 bytes, so the refusal comes from the handle's missing read
  // access and not from its size.
  EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  // The Windows headers define the error codes as signed constants while GetLastError returns an
  // unsigned DWORD; the cast gives both sides of the comparison one type.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(file));
  ExpectOpenHandles(0);
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  ScratchFiles files;
  files.Write("MixedCase.DLL", "x");
  HANDLE file = OpenForQuery(files.PathOf("mixedcase.dll"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  // The size of 1 shows that the handle belongs to the file written above under the other
  // spelling.
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  CloseHandle(file);
}

// Reads 8 bytes in three calls: 5 are asked for and given, then 16 are asked for and the remaining
// 3 come, then 0. The end of the file is a success with a count of 0, so a reading loop has to
// stop on the count and not on a failure. The carriage return and line feed come back unchanged.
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
  // ReadFile adds no terminator and the buffer still holds the tail of the first read, now
  // "def\r\n"; only the count tells where the new bytes end.
  EXPECT_EQ(std::string(buffer, read), "def");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
}

TEST(Files, DirectoryIsNotOpenedAsAFile) {
  ScratchFiles files;
  files.MakeDirectory("sub");
  // CreateFileA opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. OpenForQuery passes no
  // flags, so even a query with access 0 is refused.
  EXPECT_EQ(OpenForQuery(files.PathOf("sub")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Files, SizeAboveFourGigabytesKeepsItsHighPart) {
  ScratchFiles files;
  // 5 in the upper 32 bits and 12345 in the lower, so GetFileSize must split it into exactly these
  // two numbers. The ull suffix is needed: shifting a 32-bit int by 32 is undefined.
  const unsigned long long size = (5ull << 32) + 12345;
  files.WriteSized("huge.bin", size);
  HANDLE file = OpenForQuery(files.PathOf("huge.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD high = 0;
  // The return value carries the low part alone; a caller that ignored the high part would take
  // this file for one of 12345 bytes.
  EXPECT_EQ(GetFileSize(file, &high), 12345u);
  EXPECT_EQ(high, 5u);
  CloseHandle(file);
}

TEST(Files, ClosingAClosedHandleFails) {
  ScratchFiles files;
  files.Write("once.bin", "1");
  HANDLE file = OpenForQuery(files.PathOf("once.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Nothing may be opened between this close and the second one, since a new handle could be given
  // the same value and the second close would then succeed.
  EXPECT_TRUE(CloseHandle(file));
  if constexpr (testhooks::kPlatformHooks) {
    // Windows raises an exception for a bad handle under a debugger; only the layer is asked.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

// Unlike OpenForQuery, lets the caller choose access, sharing and disposition. The caller owns the
// handle; on failure it gets INVALID_HANDLE_VALUE and can still read the reason from GetLastError.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A handle that shares all three objects to nothing, so any conflict must come from the share mode
// of the other handle.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A second open of a file conflicts with the first when it asks for an access that the first
// handle does not share, or shares less than the first handle's access. Only read, write and
// delete access take part: a handle for queries alone never conflicts.
TEST(Files, OpenThatConflictsWithAnOpenHandleIsASharingViolation) {
  // Each row opens the file twice, and both directions are checked. In "not sharing write with a
  // writer" the first handle shares reading, so the second may read; but the second shares only
  // reading while the first one writes, so the open is refused. In "sharing write with a writer"
  // the second shares writing as well and goes through.
  struct Case {
    const char* what;
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool conflict;
  } cases[] = {
      {"both read, sharing read", GENERIC_READ, kShareRead, GENERIC_READ, kShareRead, false},
      {"write where only read is shared", GENERIC_READ, kShareRead, GENERIC_WRITE, kShareReadWrite, true},
      {"execute counts as reading", GENERIC_EXECUTE, kShareReadWrite, GENERIC_READ, FILE_SHARE_WRITE, true},
      {"read where nothing is shared", GENERIC_READ, 0, GENERIC_READ, kShareAll, true},
      {"read and write where both are shared", GENERIC_READ | GENERIC_WRITE, kShareReadWrite, GENERIC_READ | GENERIC_WRITE,
       kShareReadWrite, false},
      {"not sharing write with a writer", GENERIC_WRITE, kShareReadWrite, GENERIC_READ, kShareRead, true},
      {"sharing write with a writer", GENERIC_WRITE, kShareRead, GENERIC_READ, kShareReadWrite, false},
      {"not sharing read with a reader", GENERIC_READ, kShareAll, GENERIC_READ, FILE_SHARE_WRITE, true},
      {"delete where delete is not shared", GENERIC_READ, kShareReadWrite, DELETE, kShareAll, true},
      {"delete where delete is shared", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE, kShareAll, false},
      {"not sharing delete with a deleter", DELETE, kShareAll, GENERIC_READ, kShareReadWrite, true},
      {"the file's read right where nothing is shared", GENERIC_READ, 0, FILE_READ_DATA, kShareAll, true},
      {"the file's append right where only read is shared", GENERIC_READ, kShareRead, FILE_APPEND_DATA, kShareAll, true},
      {"query beside a handle that shares nothing", GENERIC_READ | GENERIC_WRITE, 0, 0, kShareRead, false},
      {"exclusive beside a query handle", 0, 0, GENERIC_READ | GENERIC_WRITE, 0, false},
  };
  ScratchFiles files;
  files.Write("shared.txt", "shared");
  const std::string path = files.PathOf("shared.txt");
  for (const Case& c : cases) {
    // Nothing else is open here, because each round closes its handles, so the first open has no
    // handle to conflict with.
    HANDLE first = OpenShared(path, c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << c.what << ": " << GetLastError();
    SetLastError(0);
    HANDLE second = OpenShared(path, c.secondAccess, c.secondShare);
    if (c.conflict) {
      EXPECT_EQ(second, INVALID_HANDLE_VALUE) << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.what;
    } else {
      // EXPECT rather than ASSERT: an ASSERT would return at once and leave the first handle open.
      EXPECT_NE(second, INVALID_HANDLE_VALUE) << c.what << ": " << GetLastError();
    }
    // Closes the second handle also when it was granted against expectation; left open, it would
    // conflict with later rows.
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
    // Counted in each round, so a leaked handle shows in the row that leaks it.
    ExpectOpenHandles(0);
  }
}

// An open that deletes the file on close asks for DELETE access, which another handle must share;
// the file goes with the last handle.
TEST(Files, DeleteOnCloseNeedsDeleteSharingAndRemovesTheFile) {
  ScratchFiles files;
  files.Write("doomed.txt", "doomed");
  const std::string path = files.PathOf("doomed.txt");
  // Shares reading only, which is what makes the next open fail.
  HANDLE reader = OpenShared(path, GENERIC_READ, kShareRead);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The access is 0, which alone conflicts with nothing; the flag is what brings in the DELETE
  // access that the reader does not share.
  EXPECT_EQ(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The reader has to be closed before the second attempt, which would otherwise meet the same
  // violation.
  CloseHandle(reader);
  HANDLE doomed = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(doomed, INVALID_HANDLE_VALUE) << GetLastError();
  // This is the last handle, so the file is gone once the call returns and the next open finds
  // nothing.
  CloseHandle(doomed);
  EXPECT_EQ(OpenShared(path, GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ExpectOpenHandles(0);
}

// Every open handle of the file is asked, not only the first; a closed one no longer counts.
TEST(Files, SharingIsCheckedAgainstEveryOpenHandleUntilItCloses) {
  ScratchFiles files;
  files.Write("shared.txt", "shared");
  const std::string path = files.PathOf("shared.txt");
  // The two handles go together: the reader shares everything, and the writer shares the reading
  // that the reader does.
  HANDLE reader = OpenShared(path, GENERIC_READ, kShareAll);
  HANDLE writer = OpenShared(path, GENERIC_WRITE, kShareRead);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The reader, opened first, would allow this; the refusal comes from the second handle. A check
  // that stopped at the first handle would grant it.
  EXPECT_EQ(OpenShared(path, GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE) << "the writer shares only reading";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(writer);
  // The same request as the refused one. With the writer closed, only the reader is left, and it
  // shares writing.
  HANDLE second = OpenShared(path, GENERIC_WRITE, kShareAll);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << GetLastError();
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  CloseHandle(reader);
}

// A refused CREATE_ALWAYS leaves the file as it was: the check comes before the truncation.
TEST(Files, RefusedCreateAlwaysKeepsTheFile) {
  ScratchFiles files;
  files.Write("kept.txt", "content");
  const std::string path = files.PathOf("kept.txt");
  HANDLE reader = OpenShared(path, GENERIC_READ, kShareRead);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenShared(path, GENERIC_WRITE, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Asked through the reader's own handle: the 7 bytes of "content" are still there, where a
  // truncation would have given 0.
  EXPECT_EQ(GetFileSize(reader, nullptr), 7u);
  CloseHandle(reader);
}

// One attempt to open a file and whether its permissions should allow it; Granted carries it out.
struct RightsCase {
  const char* what;
  DWORD access;
  DWORD disposition;
  bool granted;
};

// Opens `path` as the case says; true when the open was granted, and then its handle is closed.
bool Granted(const std::string& path, const RightsCase& c) {
  // Shares everything, so that a refusal comes from permissions and not from sharing. A granted
  // open can still change the disk: CREATE_NEW leaves a new file behind.
  HANDLE file = OpenShared(path, c.access, kShareAll, c.disposition);
  if (file == INVALID_HANDLE_VALUE) {
    // The caller sees only false, so a refusal for another reason, such as a missing file, is
    // reported here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
    return false;
  }
  CloseHandle(file);
  return true;
}

// A read-only file may be read and queried, but not written, truncated or replaced.
TEST(Files, ReadOnlyFileIsOpenedForReadingOnly) {
  ScratchFiles files;
  files.Write("sealed.txt", "content");
  files.SetReadOnly("sealed.txt", true);
  // The disposition counts as well as the access. OPEN_ALWAYS on a file that exists merely opens
  // it and is granted, while TRUNCATE_EXISTING and CREATE_ALWAYS would discard the content.
  // Appending counts as writing.
  const RightsCase cases[] = {
      {"read", GENERIC_READ, OPEN_EXISTING, true},
      {"read, open always", GENERIC_READ, OPEN_ALWAYS, true},
      {"query only", 0, OPEN_EXISTING, true},
      {"write", GENERIC_WRITE, OPEN_EXISTING, false},
      {"read and write", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, false},
      {"all", GENERIC_ALL, OPEN_EXISTING, false},
      {"write data", FILE_WRITE_DATA, OPEN_EXISTING, false},
      {"append data", FILE_APPEND_DATA, OPEN_EXISTING, false},
      {"truncate", GENERIC_WRITE, TRUNCATE_EXISTING, false},
      {"create always", GENERIC_WRITE, CREATE_ALWAYS, false},
  };
  const std::string path = files.PathOf("sealed.txt");
  for (const RightsCase& c : cases) {
    // Wine leaves the check to the Unix open, which lets root write a file that no one may write.
    if (!c.granted && RunningUnderWine()) continue;
    EXPECT_EQ(Granted(path, c), c.granted) << c.what;
  }
  // Runs after the refused truncating and replacing opens, so a size other than 7 would show that
  // one of them took effect before it was refused.
  HANDLE file = OpenShared(path, GENERIC_READ, kShareAll);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 7u) << "a refused open changed the file";
  CloseHandle(file);
  // Windows does not delete a file while it is read-only, so the attribute is taken off before the
  // scratch files go out of scope.
  files.SetReadOnly("sealed.txt", false);
  ExpectOpenHandles(0);
}

}  // namespace

namespace {

// A standard user reads the files that an administrator installed, but writes and creates only
// where the permissions let others do so.
TEST(Files, StandardUserHoldsTheRightsOfOthers) {
  NeedsLayerHooks("a standard user", [&](auto) {
    ScratchFiles files;
    files.MakeDirectory("installed");
    files.MakeDirectory("shared");
    files.Write("installed/file.txt", "content");
    // The names below are appended without a separator, so this path has to end in one.
    const std::string hostDirectory = ScratchFiles::HostPath(files.directory());
    // The last octal digit holds the rights of others, which the standard user gets: 5 lets them
    // list and enter "installed" but create nothing there, 4 lets them read the file, and 7 lets
    // them create in "shared".
    chmod((hostDirectory + "installed").c_str(), 0755);
    chmod((hostDirectory + "installed/file.txt").c_str(), 0644);
    chmod((hostDirectory + "shared").c_str(), 0777);
    // The last row asks for reading only, yet is refused: CREATE_ALWAYS would replace the content,
    // which needs the right to write.
    const RightsCase installed[] = {
        {"read", GENERIC_READ, OPEN_EXISTING, true},
        {"query only", 0, OPEN_EXISTING, true},
        {"write", GENERIC_WRITE, OPEN_EXISTING, false},
        {"write data", FILE_WRITE_DATA, OPEN_EXISTING, false},
        {"create always over it", GENERIC_READ, CREATE_ALWAYS, false},
    };
    // Switched on after the files and modes are set up, so that the set-up itself is not held to
    // these rights.
    testhooks::SetStandardUser(true);
    for (const RightsCase& c : installed) EXPECT_EQ(Granted(files.PathOf("installed\\file.txt"), c), c.granted) << c.what;
    // The file does not exist, so both rows would have to create it in a directory that others may
    // not write. OPEN_ALWAYS is refused here although it asks only to read.
    const RightsCase created[] = {
        {"open always", GENERIC_READ, OPEN_ALWAYS, false},
        {"create new", GENERIC_READ | GENERIC_WRITE, CREATE_NEW, false},
    };
    for (const RightsCase& c : created) EXPECT_EQ(Granted(files.PathOf("installed\\new.txt"), c), c.granted) << c.what;
    EXPECT_TRUE(Granted(files.PathOf("shared\\new.txt"), {"create where others may", GENERIC_WRITE, CREATE_NEW, true}));
    // Takes the read right from others; the read that the first table granted on this same file
    // must now fail.
    chmod((hostDirectory + "installed/file.txt").c_str(), 0600);
    EXPECT_FALSE(Granted(files.PathOf("installed\\file.txt"), {"read what others may not", GENERIC_READ, OPEN_EXISTING, false}));
    // The checks in between are EXPECTs, which do not return early, so this line is reached even
    // when one fails and the following checks run as the administrator.
    testhooks::SetStandardUser(false);
    EXPECT_TRUE(Granted(files.PathOf("installed\\file.txt"), {"the administrator writes", GENERIC_WRITE, OPEN_EXISTING, true}));
    // CREATE_NEW fails on a file that exists, so this also shows that the refused creations above
    // left no file behind.
    EXPECT_TRUE(Granted(files.PathOf("installed\\new.txt"), {"the administrator creates", GENERIC_WRITE, CREATE_NEW, true}));
    ExpectOpenHandles(0);
  });
}

}  // namespace

namespace {

// A failing call leaves the caller's buffer as it was.
TEST(ModuleFileName, FailureLeavesTheBuffer) {
  // An address inside the program's own image but not the start of a module, so it is no valid
  // module handle.
  static char notAModule[64];
  struct Case {
    const char* what;
    HMODULE module;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"no module at the address", reinterpret_cast<HMODULE>(notAModule), 8, ERROR_MOD_NOT_FOUND},
      {"buffer size 0", nullptr, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    // Eight characters with no terminator, so the comparison below gives the length explicitly and
    // covers the whole buffer.
    char buffer[8] = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(c.module, buffer, c.size), 0u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "sentinel") << c.what;
  }
}

// The layer's injected failure leaves the buffer like a real one.
TEST(ModuleFileName, InjectedFailureLeavesTheBuffer) {
  NeedsLayerHooks("its failing calls", [&](auto) {
    char buffer[8] = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};
    // The arguments of the next call are valid, so its failure can come only from the injected
    // fault, which is cleared right after it.
    testhooks::FailCall("GetModuleFileNameA", 1);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof(buffer)), 0u);
    testhooks::ClearFaults();
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "sentinel");
  });
}

TEST(OsVersion, AnswersOnlyTheSizesItKnows) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // Five DWORDs and a text of 128 characters: 5 * 4 + 128 = 148. GetVersionExA recognises the
  // structure by this size, so it must be set before the call.
  ASSERT_EQ(sizeof(info), 148u);
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  // 100 is not the size of a version structure, so the call must refuse it rather than fill in
  // part of one.
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(OsVersion, PlatformIdFollowsTheHook) {
  NeedsLayerHooks("its platform id", [&](auto) {
    testhooks::SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
    // Filled after the hook is set, so the answer must follow the hook and not the usual
    // VER_PLATFORM_WIN32_NT.
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
  });
}

}  // namespace
