// The claim asked again before a write (VORTAN_CHECK_LOCKS=1): a write
// whose handle's locks are gone where the locks are kept, or whose file
// another description holds against its sharing, is refused with nothing
// written; a claim that stands writes as before, and without the setting
// nothing is asked.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/file_table.h"
#include "platform/files/files_test_fixture.h"
#include "platform/files/share_locks.h"
#include "platform/testing.h"

namespace platform {
namespace {

class ClaimInForce : public filetest::TempDrive {
 protected:
  std::string Contents(const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

enum class Loss { kNone, kLocksGone, kAnotherHolder };

TEST_F(ClaimInForce, AWriteGoesOnlyWhileTheHandlesClaimStands) {
  struct Case {
    const char* what;
    bool asked;
    Loss loss;
    uint16_t result;
  };
  const Case cases[] = {
      {"claim standing, asked", true, Loss::kNone, 0},
      {"locks gone, asked", true, Loss::kLocksGone, kWriteFault},
      {"another holder, asked", true, Loss::kAnotherHolder, kWriteFault},
      {"locks gone, not asked", false, Loss::kLocksGone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    internal::ResetFiles();
    if (c.asked) testing::SetEnv("VORTAN_CHECK_LOCKS", "1");
    else testing::UnsetEnv("VORTAN_CHECK_LOCKS");
    {
      std::ofstream(Path("VORTAN.DAT"), std::ios::binary) << "old";
    }
    int16_t handle = -1;
    ASSERT_EQ(OpenFile("VORTAN.DAT", kOpenReadWrite, handle), 0);
    const internal::OpenHandle* entry = internal::FindHandle(handle);
    ASSERT_NE(entry, nullptr);
    int other = -1;
    if (c.loss == Loss::kLocksGone) {
      // As the servers drop a host's locks once they have lost it.
      internal::RemoveMarkers(entry->fd, entry->markers);
    } else if (c.loss == Loss::kAnotherHolder) {
      // ... and give the file to another host's open.
      internal::RemoveMarkers(entry->fd, entry->markers);
      other = open(Path("VORTAN.DAT").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(other, 0);
      ASSERT_EQ(internal::PlaceMarkers(other, entry->markers).outcome,
                internal::ShareOutcome::kGranted);
    }
    uint32_t written = 0;
    EXPECT_EQ(WriteFile(handle, "new", 3, written), c.result);
    EXPECT_EQ(Contents("VORTAN.DAT"), c.result == 0 ? "new" : "old");
    EXPECT_EQ(CloseFile(handle), 0);
    if (other >= 0) close(other);
  }
}

// Another node's claim in flight holds the guard and, for the moment of its
// look, markers that refuse the handle's; over a slow network that moment
// outlasts one wait for the guard. The write waits it out; a description
// that keeps both stays a holder, and the write is refused.
TEST_F(ClaimInForce, AClaimInFlightThatKeepsTheGuardIsWaitedOut) {
  struct Case {
    const char* what;
    bool letGo;
    uint16_t result;
  };
  const Case cases[] = {
      {"the claim in flight is refused and lets go", true, 0},
      {"the other keeps the guard and its markers", false, kWriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    internal::ResetFiles();
    testing::SetEnv("VORTAN_CHECK_LOCKS", "1");
    {
      std::ofstream(Path("VORTAN.DAT"), std::ios::binary) << "old";
    }
    int16_t handle = -1;
    ASSERT_EQ(OpenFile("VORTAN.DAT", kOpenReadWrite, handle), 0);
    const internal::OpenHandle* entry = internal::FindHandle(handle);
    ASSERT_NE(entry, nullptr);
    const int other = open(Path("VORTAN.DAT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(internal::TakeGuard(other).outcome, internal::ShareOutcome::kGranted);
    ASSERT_EQ(internal::PlaceMarkers(other, entry->markers).outcome,
              internal::ShareOutcome::kGranted);
    std::thread claimInFlight;
    if (c.letGo) {
      claimInFlight = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        internal::RemoveMarkers(other, entry->markers);
        internal::DropGuard(other);
      });
    }
    uint32_t written = 0;
    EXPECT_EQ(WriteFile(handle, "new", 3, written), c.result);
    if (claimInFlight.joinable()) claimInFlight.join();
    EXPECT_EQ(Contents("VORTAN.DAT"), c.result == 0 ? "new" : "old");
    EXPECT_EQ(CloseFile(handle), 0);
    close(other);
  }
}

}  // namespace
}  // namespace platform
