// The test programs' main: natively the layer is reset before every test, so each test starts
// from an empty registry, no loaded modules and zeroed counters.
#include <gtest/gtest.h>

#include "platform/testhooks.h"
#include "support/NativeModules.h"

namespace {

class PlatformReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    if constexpr (testhooks::kPlatformHooks) ResetTestPlatform();
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if constexpr (testhooks::kPlatformHooks) RegisterTestModules();
  testing::UnitTest::GetInstance()->listeners().Append(new PlatformReset);
  return RUN_ALL_TESTS();
}
