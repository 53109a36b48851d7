// Critical sections as Windows documents them: recursive for the thread that holds them, and only
// used between InitializeCriticalSection and DeleteCriticalSection. The native layer ends a program
// that breaks the rules, where Windows' behaviour is undefined; its heap likewise ends one that
// wrote before a block. A loaded library is one file in one folder. GetModuleHandleExA as
// Windows documents it: a pinned module stays whatever FreeLibrary does.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

#include "platform/testhooks.h"
#include "platform/win32.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/ScratchFiles.h"

namespace {

TEST(CriticalSection, ItsHolderEntersAgainAndLeavesAsOften) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  bool entered = false;
  std::thread other([&] {
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
  });
  other.join();
  EXPECT_TRUE(entered) << "free again after as many leaves as enters";
  DeleteCriticalSection(&section);
}

// A loaded library is found again by its path; the same file name in another folder is another
// file, which a data-file load does not find where there is none.
TEST(Loader, ALoadedLibraryIsFoundByItsPathAndNotInAnotherFolder) {
  LoadedLibrary library;
  ScratchFiles files;
  HMODULE same = LoadLibraryExA(ProductDllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(same, nullptr) << ProductDllPath() << " " << GetLastError();
  if (same) FreeLibrary(same);
  SetLastError(0);
  HMODULE elsewhere = LoadLibraryExA(files.PathOf("ZAVAbout.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(elsewhere, nullptr) << files.PathOf("ZAVAbout.dll");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  if (elsewhere) FreeLibrary(elsewhere);
}

TEST(ModuleHandleEx, RefusesWhatWindowsRefusesAndAPinnedModuleOutlivesEveryFreeLibrary) {
  HMODULE loaded = LoadLibraryA(ProductDllPath().c_str());
  ASSERT_NE(loaded, nullptr);
  const struct {
    const char* what;
    DWORD flags;
    const char* name;
    DWORD error;
  } kRefused[] = {
      {"PIN with UNCHANGED_REFCOUNT", GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
       "ZAVAbout.dll", ERROR_INVALID_PARAMETER},
      {"an unknown flag", GET_MODULE_HANDLE_EX_FLAG_PIN | 0x100, "ZAVAbout.dll", ERROR_INVALID_PARAMETER},
      {"a module that is not loaded", GET_MODULE_HANDLE_EX_FLAG_PIN, "NoSuchModule.dll", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : kRefused) {
    HMODULE out = loaded;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExA(c.flags, c.name, &out)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  SetLastError(0);
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "ZAVAbout.dll", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "a null out pointer";

  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCSTR>(loaded), &pinned));
  EXPECT_EQ(pinned, loaded);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(loaded)) << "free " << i;
  EXPECT_EQ(GetModuleHandleA("ZAVAbout.dll"), loaded) << "pinned: mapped until the process ends";
}

TEST(CriticalSection, LayerCountsTheLiveOnesAndEndsAProgramThatMisusesOne) {
  NeedsLayerHooks("its own checks of critical sections and heap blocks", [&](auto) {
    long before = testhooks::ReadCounters().criticalSections;
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EXPECT_EQ(testhooks::ReadCounters().criticalSections, before + 1);
    EXPECT_DEATH(
        {
          std::thread other([&] { LeaveCriticalSection(&section); });
          other.join();
        },
        "does not hold");
    DeleteCriticalSection(&section);
    EXPECT_EQ(testhooks::ReadCounters().criticalSections, before);
    EXPECT_DEATH(EnterCriticalSection(&section), "deleted");
    CRITICAL_SECTION zeroed;
    std::memset(&zeroed, 0, sizeof(zeroed));
    EXPECT_DEATH(EnterCriticalSection(&zeroed), "never initialised");
    EXPECT_DEATH(DeleteCriticalSection(&zeroed), "never initialised");
  });
}

// The layer's heap checks the bytes before a block when it is released, as a checking heap does
// (in the sanitizer build UndefinedBehaviorSanitizer stops the write itself).
TEST(Heap, AWriteBeforeABlockEndsTheProgramAtItsRelease) {
  NeedsLayerHooks("its own checks of critical sections and heap blocks", [&](auto) {
    EXPECT_DEATH(
        {
          char* block = new (std::nothrow) char[8];
          block[-1] = 0;
          delete[] block;
        },
        "(before the heap block)|(insufficient space)");
  });
}

// And the bytes after it: a write one past the end ends the program at the block's release (in the
// sanitizer build UndefinedBehaviorSanitizer stops the write itself).
TEST(Heap, AWritePastABlockEndsTheProgramAtItsRelease) {
  NeedsLayerHooks("its own checks of heap blocks", [&](auto) {
    EXPECT_DEATH(
        {
          char* block = new (std::nothrow) char[8];
          block[8] = 0;
          delete[] block;
        },
        "(after the heap block)|(insufficient space)");
  });
}

}  // namespace
