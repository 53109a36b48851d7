// KeyHandle, the holder of one open key of the script walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "registration/KeyHandle.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "support/RegistryDump.h"
#include "support/ScratchKey.h"

namespace {

TEST(KeyHandle, FailedOpenKeepsTheKeyHeldBefore) {
  ScratchKey scratch;
  SetStringForTest(scratch.key(), "First", "Name", "x");
  KeyHandle key;
  ASSERT_EQ(key.Open(scratch.key(), "First", KEY_READ), ERROR_SUCCESS);
  HKEY held = key.get();
  // The failed open must neither clear nor close the handle already held, so a caller can go on
  // using the earlier key.
  EXPECT_EQ(key.Open(scratch.key(), "Missing", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.get(), held);
  DWORD size = 0;
  // Comparing handles alone would miss a handle that was closed but still stored. With no data
  // buffer the query asks just for the value's size, and it succeeds only on an open key.
  EXPECT_EQ(RegQueryValueExA(key.get(), "Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS)
      << "the key held before is still open";
  EXPECT_EQ(key.Close(), ERROR_SUCCESS);
  EXPECT_EQ(key.get(), nullptr);
  EXPECT_EQ(key.Close(), ERROR_SUCCESS) << "closing an empty holder";
}

TEST(KeyHandle, ClosesWhatItOwnsWhenReplacedOrDiscarded) {
  NeedsLayerHooks("its failing calls and counters of open keys", [&](auto) {
    CreateKeyForTest(HKEY_CURRENT_USER, "Software\\A");
    CreateKeyForTest(HKEY_CURRENT_USER, "Software\\B");
    {
      KeyHandle key;
      ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\A", KEY_READ), ERROR_SUCCESS);
      ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\B", KEY_READ), ERROR_SUCCESS);
      // Opening B over A closes A, so the count is 1 rather than 2.
      EXPECT_EQ(testhooks::ReadCounters().openKeys, 1);
      HKEY adopted = nullptr;
      // Opened outside the holder, so two keys are open until Adopt takes this one over and closes
      // B, which brings the count back to 1.
      ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &adopted), ERROR_SUCCESS);
      EXPECT_EQ(key.Adopt(adopted), ERROR_SUCCESS);
      EXPECT_EQ(key.get(), adopted);
      EXPECT_EQ(testhooks::ReadCounters().openKeys, 1);
    }
    // Leaving the scope destroys the holder, which closes the adopted key too.
    EXPECT_EQ(testhooks::ReadCounters().openKeys, 0);
  });
}

TEST(KeyHandle, AdoptHoldsTheNewKeyEvenWhenTheOldCloseFails) {
  NeedsLayerHooks("its failing calls and counters of open keys", [&](auto) {
    CreateKeyForTest(HKEY_CURRENT_USER, "Software\\A");
    KeyHandle key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\A", KEY_READ), ERROR_SUCCESS);
    HKEY adopted = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &adopted), ERROR_SUCCESS);
    // Armed after both opens, so the first close to fail is the one Adopt makes on the key held
    // before.
    testhooks::FailCall("RegCloseKey", 1);
    EXPECT_NE(key.Adopt(adopted), ERROR_SUCCESS);
    testhooks::ClearFaults();
    EXPECT_EQ(key.get(), adopted);
  });
}


}  // namespace
