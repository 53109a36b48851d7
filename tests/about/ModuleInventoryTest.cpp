// The module inventory's texts: grouping, paths, versions and sizes of the product's files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "about/ModuleInventory.h"
#include "platform/testhooks.h"
#include "support/Fixtures.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchFiles.h"

namespace {

// Checks the pieces of text that a row of the module list is built from: a lower-case path, a file
// version and a size with thousands separators, together with the driver extension and module
// directory that the path depends on. Each test calls one of these functions directly, on
// literals, fixture files or sized scratch files, and compares both the text and the reported
// result. Tests that need a chosen platform, a library path or a failing call run their body
// through NeedsLayerHooks and arm the fault just before the call under test.
TEST(GroupThousands, GroupsByThreeFromTheRight) {
  struct Case {
    const char* digits;
    const char* grouped;
  } cases[] = {
      {"0", "0"},           {"999", "999"},         {"1000", "1,000"},           {"12345", "12,345"},
      {"123456", "123,456"}, {"1048576", "1,048,576"}, {"123456789", "123,456,789"},
      {"4294967295", "4,294,967,295"},
  };
  for (const Case& c : cases) {
    char grouped[128];
    // The buffer starts without a zero byte, so the comparison holds only if GroupThousands writes
    // the terminator itself.
    std::memset(grouped, 'x', sizeof(grouped));
    GroupThousands(c.digits, grouped, sizeof(grouped));
    EXPECT_STREQ(grouped, c.grouped) << c.digits;
  }
}

// The size counts the terminator: "4294967295" into 6 gives the five characters "4,294", and into
// 7 the prefix may end in its comma. "1,048,576" has nine characters, so 10 is an exact fit and
// nothing is cut.
TEST(GroupThousands, ShortDestinationGetsATerminatedPrefixAndNothingBeyond) {
  struct Case {
    const char* digits;
    int size;
    const char* grouped;
  } cases[] = {
      {"4294967295", 6, "4,294"}, {"4294967295", 7, "4,294,"}, {"1000", 2, "1"},
      {"1000", 1, ""},            {"999", 3, "99"},           {"1048576", 10, "1,048,576"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    // 0x7f is neither a digit, a comma nor a terminator, so the loop below recognises a write at
    // or after c.size.
    std::memset(buffer, 0x7f, sizeof(buffer));
    GroupThousands(c.digits, buffer, c.size);
    EXPECT_STREQ(buffer, c.grouped) << c.digits << " into " << c.size;
    for (int i = c.size; i < static_cast<int>(sizeof(buffer)); ++i)
      ASSERT_EQ(buffer[i], 0x7f) << c.digits << " into " << c.size << ": written at " << i;
  }
}

// Programs and libraries carry their extension in baseName, while drivers have none because it
// depends on the platform. The order matters: the page shows its rows in the order of this table.
TEST(ModuleInventory, HoldsTheProductFilesInDisplayOrder) {
  const struct {
    const char* baseName;
    LONG isDriver;
  } expected[] = {
      {"TEVMAIN.EXE", 0}, {"TEVSVC.EXE", 0}, {"TEVMETER.EXE", 0}, {"TEVNOTE.DLL", 0},
      {"TEVJRNL.DLL", 0}, {"TEVPASS.DLL", 0}, {"TEVCORE", 1},     {"TEVWALL", 1},
      {"TEVNAME", 1},     {"TEVWEB", 1},      {"TEVLINK", 1},     {"TEVPKT", 1},
  };
  // The loop indexes expected up to kModuleCount, so a different count must end the test here,
  // before anything is read past the array.
  ASSERT_EQ(static_cast<int>(sizeof(expected) / sizeof(expected[0])), kModuleCount);
  for (int i = 0; i < kModuleCount; ++i) {
    EXPECT_STREQ(ModuleInventory[i].baseName, expected[i].baseName) << i;
    EXPECT_EQ(ModuleInventory[i].isDriver, expected[i].isDriver) << i;
  }
}

const ModuleEntry kProgram = {0, "TEVMAIN.EXE"};
const ModuleEntry kDriver = {1, "TEVPKT"};

TEST(RowPath, IsLowerCaseAndGetsTheExtensionOnlyForDrivers) {
  char path[kPathChars];
  // An extension is passed for the program as well, to show that it is ignored when isDriver is 0.
  EXPECT_TRUE(BuildRowPath("C:\\Program Files\\TEV\\", kProgram, ".SYS", path));
  EXPECT_STREQ(path, "c:\\program files\\tev\\tevmain.exe");
  EXPECT_TRUE(BuildRowPath("C:\\TEV\\", kDriver, ".VXD", path));
  EXPECT_STREQ(path, "c:\\tev\\tevpkt.vxd");
}

TEST(RowPath, TooLongIsCutToTheBufferAndSaysSo) {
  // 3 + 250 + 1 characters of directory and 10 of "tevpkt.sys" make 264, five more than the buffer
  // holds beside its terminator.
  std::string directory = "C:\\" + std::string(250, 'D') + "\\";
  // The eight extra bytes are a guard zone: they must still read 0x7f after the call.
  char path[kPathChars + 8];
  std::memset(path, 0x7f, sizeof(path));
  EXPECT_FALSE(BuildRowPath(directory.c_str(), kDriver, ".SYS", path));
  EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(kPathChars - 1));
  EXPECT_EQ(std::string(path, 6), "c:\\ddd");
  for (int i = kPathChars; i < kPathChars + 8; ++i) EXPECT_EQ(path[i], 0x7f) << i;
  // A path of 259 characters fits with its terminator; one of 260 is cut.
  for (int length : {259, 260}) {
    // The fixed parts are "C:\" (3), the closing backslash (1) and the file name (10), 14 in all,
    // so 245 letters give a path of exactly 259.
    std::string exact = "C:\\" + std::string(length - 14, 'D') + "\\";  // with "tevpkt.sys"
    EXPECT_EQ(BuildRowPath(exact.c_str(), kDriver, ".SYS", path), length == 259) << length;
  }
  // A directory that fits, with a name that does not.
  directory = "C:\\" + std::string(250, 'D') + "\\";
  // The directory takes 254 characters and "tevmain.exe" 11, so the cut falls inside the name
  // itself, with no extension involved.
  EXPECT_FALSE(BuildRowPath(directory.c_str(), ModuleInventory[0], ".SYS", path));
}

TEST(FileVersion, IsTheFileVersionWhateverTheProductVersion) {
  char text[kTextChars] = {};
  EXPECT_EQ(FormatFileVersion(FixturePath("versioned.exe").c_str(), text), 1);
  EXPECT_STREQ(text, "1.2.3.4");
}

// The result tells two cases apart: 1 with an empty text means that version data was read but held
// no usable version, 0 means that nothing was read and the caller's text stays as it was.
TEST(FileVersion, RootWithoutFixedInformationGivesEmptyText) {
  char text[kTextChars] = "untouched";
  EXPECT_EQ(FormatFileVersion(FixturePath("rootless.exe").c_str(), text), 1);
  EXPECT_STREQ(text, "");
}

TEST(FileVersion, FailedRootQueryGivesEmptyText) {
  NeedsLayerHooks("its failing version calls and heap count", [&](auto) {
    char text[kTextChars] = "untouched";
    testhooks::FailCall("VerQueryValueA", 1);
    EXPECT_EQ(FormatFileVersion(FixturePath("versioned.exe").c_str(), text), 1);
    EXPECT_STREQ(text, "");
    // The block for the version data has to be released on this early way out too.
    EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 0);
  });
}

TEST(FileVersion, FailedAllocationOrReadLeavesTheTextAlone) {
  NeedsLayerHooks("its failing version calls and heap count", [&](auto) {
    // Both steps come before there is any version data to query, so either failure must return 0
    // without touching the text.
    for (const char* step : {"allocation", "GetFileVersionInfoA"}) {
      char text[kTextChars] = "untouched";
      if (std::string(step) == "allocation") {
        testhooks::FailAllocation(1);
      } else {
        testhooks::FailCall(step, 1);
      }
      EXPECT_EQ(FormatFileVersion(FixturePath("versioned.exe").c_str(), text), 0) << step;
      EXPECT_STREQ(text, "untouched") << step;
      EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 0) << step;
      // Disarmed here so that the next step starts with only its own fault.
      testhooks::ClearFaults();
    }
  });
}

TEST(FileVersion, NoVersionBlockOrNoFileLeavesTheTextAlone) {
  for (const std::string& path : {FixturePath("plain.exe"), FixturePath("absent.exe")}) {
    char text[kTextChars] = "untouched";
    EXPECT_EQ(FormatFileVersion(path.c_str(), text), 0) << path;
    EXPECT_STREQ(text, "untouched") << path;
  }
}

TEST(FileSize, IsGroupedAndTheLow32BitsOfTheRealSize) {
  ScratchFiles files;
  files.WriteSized("999.bin", 999);
  files.WriteSized("1000.bin", 1000);
  // The size is 2^32 + 1234567; its low 32 bits are 1234567, hence the expected "1,234,567".
  files.WriteSized("huge.bin", (1ull << 32) + 1234567);
  // A low part of 0xFFFFFFFF that is the real size, not the failure value.
  files.WriteSized("max.bin", 0xFFFFFFFFull);
  // A file that another handle holds without sharing anything: the size is asked for without
  // read access, which takes no part in sharing.
  files.WriteSized("held.bin", 2048);
  HANDLE holder = CreateFileA(files.PathOf("held.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"999.bin", "999"},   {"1000.bin", "1,000"},          {"huge.bin", "1,234,567"},
               {"absent.bin", "0"}, {"max.bin", "4,294,967,295"}, {"held.bin", "2,048"}};
  for (const Case& c : cases) {
    char grouped[kNumberChars] = {};
    FormatFileSize(files.PathOf(c.name).c_str(), grouped);
    EXPECT_STREQ(grouped, c.text) << c.name;
  }
  // The handle has to stay open throughout the loop, or "held.bin" would prove nothing; it is
  // closed before the handle count below, which expects none.
  CloseHandle(holder);
  if constexpr (testhooks::kPlatformHooks) {
    // A size query that fails after the open leaves the size at 0.
    testhooks::FailCall("GetFileSize", 1);
    char grouped[kNumberChars] = {};
    FormatFileSize(files.PathOf("999.bin").c_str(), grouped);
    EXPECT_STREQ(grouped, "0");
    testhooks::ClearFaults();
    // The handle opened for measuring must be closed even when the size query fails.
    EXPECT_EQ(testhooks::ReadCounters().openHandles, 0);
  }
}

// A running program's image is held open for reading and shared for reading alone: an open for
// reading that shares nothing is refused then (error 32), the size query's open is not. Nor is it
// beside a handle that shares nothing, which refuses every open for reading.
TEST(FileSize, FileHeldOpenAsARunningImageIsStillMeasured) {
  ScratchFiles files;
  files.WriteSized("TEVMAIN.EXE", 1000);
  const std::string path = files.PathOf("TEVMAIN.EXE");
  for (DWORD heldSharing : {static_cast<DWORD>(FILE_SHARE_READ), static_cast<DWORD>(0)}) {
    HANDLE image = CreateFileA(path.c_str(), GENERIC_READ, heldSharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(image, INVALID_HANDLE_VALUE) << GetLastError();
    // This open checks that the file really is held. When the image shares reading, the new handle
    // shares nothing and so conflicts with the image's read access; when the image shares nothing,
    // its own share mode refuses the read.
    HANDLE sharingNothing = CreateFileA(path.c_str(), GENERIC_READ, heldSharing ? 0 : FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    // The error is read straight after the open, before another call can replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (sharingNothing != INVALID_HANDLE_VALUE) CloseHandle(sharingNothing);
    EXPECT_EQ(sharingNothing, INVALID_HANDLE_VALUE) << "a conflicting open for reading was granted";
    char grouped[kNumberChars] = {};
    FormatFileSize(path.c_str(), grouped);
    CloseHandle(image);
    EXPECT_STREQ(grouped, "1,000") << "held with sharing " << heldSharing;
  }
}

TEST(DriverExtension, FollowsThePlatform) {
  NeedsLayerHooks("its platform id and modules loaded from any path", [&](auto) {
    EXPECT_STREQ(DriverExtension(), ".SYS");
    // The platform changes between two calls in one process, so DriverExtension must not keep its
    // first answer.
    testhooks::SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_STREQ(DriverExtension(), ".VXD");
  });
}

TEST(ModuleDirectory, EndsWithTheLastBackslash) {
  NeedsLayerHooks("its platform id and modules loaded from any path", [&](auto) {
    LoadedLibrary library("Z:\\Keldrun\\Program Files\\ZAVAbout.dll");
    char directory[kPathChars];
    EXPECT_TRUE(GetModuleDirectory(directory));
    // The directory keeps its letter case; lowering it is left to BuildRowPath.
    EXPECT_STREQ(directory, "Z:\\Keldrun\\Program Files\\");
  });
}

TEST(ModuleDirectory, FailingNameQueryGivesAnEmptyDirectory) {
  NeedsLayerHooks("its platform id and modules loaded from any path", [&](auto) {
    LoadedLibrary library("Z:\\Keldrun\\Program Files\\ZAVAbout.dll");
    char directory[kPathChars];
    // Filled with letters so that the empty text expected below can only come from a terminator
    // written on the failing path.
    std::memset(directory, 'x', sizeof(directory));
    testhooks::FailCall("GetModuleFileNameA", 1);
    EXPECT_FALSE(GetModuleDirectory(directory));
    testhooks::ClearFaults();
    EXPECT_STREQ(directory, "");
  });
}

// The name is cut within the 300 letters, so the last backslash left is the one after the drive
// and the text becomes "Z:\". That is a valid directory but not the library's, which only the
// FALSE result tells the caller.
TEST(ModuleDirectory, NameThatDoesNotFitIsReported) {
  NeedsLayerHooks("its platform id and modules loaded from any path", [&](auto) {
    std::string path = "Z:\\" + std::string(300, 'x') + "\\ZAVAbout.dll";
    LoadedLibrary library(path);
    char directory[kPathChars];
    EXPECT_FALSE(GetModuleDirectory(directory));
    EXPECT_STREQ(directory, "Z:\\");
  });
}

TEST(ModuleDirectory, CutNameKeepsABackslashInItsLastPlace) {
  NeedsLayerHooks("its platform id and modules loaded from any path", [&](auto) {
    // The 259th character, the last that the buffer holds besides the terminator, is a backslash.
    std::string directoryPart = "Z:\\" + std::string(255, 'x') + "\\";
    LoadedLibrary library(directoryPart + "ZAVAbout.dll");
    char directory[kPathChars];
    // 3 + 255 + 1 characters fill the buffer exactly. The directory comes out complete, yet the
    // result is still 0 because the file name after it was lost: a cut name counts as a failure
    // wherever the cut falls.
    EXPECT_EQ(GetModuleDirectory(directory), 0);
    EXPECT_EQ(std::string(directory), directoryPart);
  });
}

}  // namespace
