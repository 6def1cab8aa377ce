// Test main: every test starts on a fresh test platform.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/testing_line.h"

namespace {

// Every test starts on a fresh test platform, and ends with the simulated
// PC's service point never having rested through a change.
class FreshPlatform : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { platform::testing::Reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const uint32_t missed = platform::testing::ServicePointShortcutsMissed();
    if (missed != 0) ADD_FAILURE() << missed << " service points rested through a change (an Unsettle forgotten)";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
  return RUN_ALL_TESTS();
}
