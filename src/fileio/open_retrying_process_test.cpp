// The retrying open against a file that another process holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "support/file_holder.h"
#include "support/temp_dir.h"

namespace {

namespace pt = platform::testing;

// Another node, a child process, holds VORTAN.DAT open with the mode the
// test gives.
class HeldFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = Path("VORTAN.DAT");
    Write("VORTAN.DAT", "x");
  }
  void TearDown() override {
    ReleaseFile(holder_);
    TempDirTest::TearDown();
  }
  void Hold(uint8_t mode) {
    holder_ = HoldFile(path_, mode);
    EXPECT_EQ(holder_.openResult, 0) << "the holder could not open " << path_;
  }
  std::string path_;
  FileHolder holder_;
};

TEST_F(HeldFile, BoundedOpenGivesUpAfterTenSecondsOfTheOtherProcessHolding) {
  Hold(17);  // write, deny all
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const uint16_t rc = OpenHandleRetrying(path_, ShareReadDenyWrite, RetryBounded, handle);
  EXPECT_EQ(rc, platform::kAccessDenied);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(LastDosError, platform::kAccessDenied);
  EXPECT_EQ(platform::MonotonicMs() - start, 10000u);
  EXPECT_EQ(OpenMode, 2);
}

TEST_F(HeldFile, OpensOnTheAttemptAfterTheOtherProcessLetsGo) {
  Hold(2);  // the account update: read-write, compatibility
  const uint64_t start = platform::MonotonicMs();
  pt::AtMs(start + 3000, ReleaseFileAction, &holder_);
  int tries = 0;
  int16_t handle = -1;
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
    ++tries;
    handle = HandleOpen(path_.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 110);  // 0 to 100 ms, 125, 175, 275 ms, 0.5 ... 2.5 s busy; 3 s open
  EXPECT_EQ(platform::MonotonicMs() - start, 3000u);
  EXPECT_EQ(HandleClose(handle), 0);
}

TEST_F(HeldFile, AMissingFileIsNotRetried) {
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const std::string missing = Path("NONE.DAT");
  EXPECT_EQ(OpenHandleRetrying(missing, ShareReadDenyWrite, RetryBounded, handle),
            platform::kFileNotFound);
  EXPECT_EQ(platform::MonotonicMs(), start);
}

}  // namespace
