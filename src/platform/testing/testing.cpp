// The switch to the test platform and the reset that gives every test the
// same start.
#include "platform/testing.h"

#include "platform/internal.h"

namespace platform {

namespace {

bool InTestMode = false;

}  // namespace

namespace internal {

bool TestMode() { return InTestMode; }

}  // namespace internal

namespace testing {

void UseRealPlatform() { InTestMode = false; }

void InstallSignalHandlers() { internal::InstallSignalHandlers(); }

void Reset() {
  InTestMode = true;
  internal::ResetTestClock();
  internal::ResetEnvironment();
  internal::ResetHeap();
  internal::ResetExitSteps();
  internal::ResetToolStreams();
  internal::ResetSyslog();
  // The wait first: the others may register sources or a hook afresh.
  internal::ResetWait();
  internal::ResetDelays();
  internal::ResetConsole();
  internal::ResetFiles();
  internal::ResetPc();
}

}  // namespace testing

}  // namespace platform
