// The holders close what they hold exactly once, hand it over on release, and leave the thread's
// last error as the failing call set it.
#include <gtest/gtest.h>

#include <new>

#include "module/Holders.h"
#include "platform/testhooks.h"
#include "support/LayerHooks.h"
#include "support/ScratchFiles.h"

namespace {

// A handle whose close sets a last error of its own, as a failing close would, and counts itself.
struct NoisyClosePolicy {
  typedef int Handle;
  static int closes;
  static Handle Invalid() { return 0; }
  static void Close(Handle) {
    ++closes;
    SetLastError(ERROR_INVALID_HANDLE);
  }
};
int NoisyClosePolicy::closes = 0;

TEST(Holders, ClosingKeepsTheLastErrorOfTheFailedCall) {
  NoisyClosePolicy::closes = 0;
  {
    UniqueHandle<NoisyClosePolicy> held(7);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(NoisyClosePolicy::closes, 1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Holders, AFailedOpenIsNotClosed) {
  ScratchFiles files;
  FileHandle file(CreateFileA(files.PathOf("absent.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr));
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Holders, ReleaseHandsTheHandleOverAndResetClosesOnce) {
  NeedsLayerHooks("its counters of open handles and memory", [&](auto) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Held", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    {
      RegistryKey holder(key);
      EXPECT_EQ(holder.release(), key);
      EXPECT_FALSE(holder.valid());
      EXPECT_EQ(testhooks::ReadCounters().openKeys, 1) << "released, not closed";
      holder.reset(key);
      holder.reset(key);  // the same handle again is kept, not closed
      EXPECT_EQ(holder.get(), key);
      EXPECT_EQ(testhooks::ReadCounters().openKeys, 1);
    }
    EXPECT_EQ(testhooks::ReadCounters().openKeys, 0);
  });
}

TEST(Holders, TaskMemoryAndArraysAreFreed) {
  NeedsLayerHooks("its counters of open handles and memory", [&](auto) {
    {
      TaskMemory<char> text(static_cast<char*>(CoTaskMemAlloc(8)));
      HeapArray<BYTE> block(new (std::nothrow) BYTE[8]);
      ASSERT_TRUE(text && block);
      EXPECT_EQ(testhooks::ReadCounters().taskBlocks, 1);
      EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 1);
    }
    EXPECT_EQ(testhooks::ReadCounters().taskBlocks, 0);
    EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 0);
  });
}

}  // namespace
