// The run-time binding of VERSION: without a version.dll to bind, each function answers as the
// platform's own do for a file without a version block.
#include <gtest/gtest.h>

#include "about/VersionLibrary.h"
#include "platform/testhooks.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"
#include "support/NativeModules.h"

namespace {

TEST(VersionBinding, WithoutVersionDllEveryFunctionFailsWithTheLoadersError) {
  NeedsLayerHooks("a system without version.dll", [&](auto) {
    LoadedLibrary library;
    DWORD error = 0;
    {
      WithoutVersionDll noVersionDll;
      BYTE block[64] = {};
      LPVOID value = nullptr;
      UINT length = 7;
      DWORD handle = 7;
      const struct {
        const char* function;
        bool answered;  // a non-zero answer
      } kCases[] = {
          {"GetFileVersionInfoSizeA", version::GetFileVersionInfoSizeA("C:\\x.exe", &handle) != 0},
          {"GetFileVersionInfoA", version::GetFileVersionInfoA("C:\\x.exe", 0, sizeof(block), block) != FALSE},
          {"VerQueryValueA", version::VerQueryValueA(block, "\\", &value, &length) != FALSE},
      };
      error = GetLastError();
      for (const auto& c : kCases) EXPECT_FALSE(c.answered) << c.function;
      EXPECT_EQ(handle, 0u) << "the size query's handle is 0, as the platform sets it";
      EXPECT_EQ(value, nullptr);
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(versionLibrary.module, nullptr);
  });
}

}  // namespace
