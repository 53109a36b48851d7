// The holders close what they hold exactly once, hand it over on release, and leave the thread's
// last error as the failing call set it.
#include <gtest/gtest.h>

#include <new>
#include <type_traits>
#include <utility>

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

// A holder moves but never copies, so that what it holds has one owner.
static_assert(std::is_nothrow_move_constructible_v<RegistryKey> && std::is_nothrow_move_assignable_v<RegistryKey>);
static_assert(!std::is_copy_constructible_v<RegistryKey> && !std::is_copy_assignable_v<RegistryKey>);

// The holder moved to closes what it took over, once; the one moved from holds nothing; an
// assignment closes what the target held; a holder moved into itself keeps its handle.
TEST(Holders, MovingHandsTheHandleOverAndAssignmentClosesWhatWasHeld) {
  typedef UniqueHandle<NoisyClosePolicy> Noisy;
  NoisyClosePolicy::closes = 0;
  {
    Noisy first(7);
    Noisy second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), 7);
    EXPECT_EQ(NoisyClosePolicy::closes, 0);
    Noisy third(9);
    third = std::move(second);
    EXPECT_EQ(NoisyClosePolicy::closes, 1) << "9, which the target held";
    EXPECT_EQ(third.get(), 7);
    EXPECT_FALSE(second.valid());
    Noisy& same = third;
    third = std::move(same);
    EXPECT_EQ(third.get(), 7);
    EXPECT_EQ(NoisyClosePolicy::closes, 1);
  }
  EXPECT_EQ(NoisyClosePolicy::closes, 2) << "7, once, by the holder it was moved to";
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
      // The block's address leaves the test's sight, so that the compiler may not leave out the
      // allocation and its release (which a new-expression whose block is never used allows).
      BYTE* volatile seen = block.get();
      (void)seen;
      ASSERT_TRUE(text && block);
      EXPECT_EQ(testhooks::ReadCounters().taskBlocks, 1);
      EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 1);
    }
    EXPECT_EQ(testhooks::ReadCounters().taskBlocks, 0);
    EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 0);
  });
}

}  // namespace
