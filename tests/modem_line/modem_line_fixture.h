// A modem-line test line behind COM1, for tests on the test platform: the
// door's side opens the pty's slave by its path, the far end is the
// master, and the shim answers for the lines.
#pragma once

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>

#include "modem_line.h"
#include "support/real_line.h"
#include "platform/testing.h"
#include "support/temp_dir.h"

namespace modem_line {

constexpr uint32_t kAllHigh = kAllHighInputs;

// Drive C: is a fresh directory, for the logs the door writes.
class ModemLineTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    MapDriveC();
    ASSERT_TRUE(ShimActive());
    line = OpenModemLine();
    ASSERT_GE(line.master, 0);
    ASSERT_NE(line.slot, nullptr);
    platform::testing::SetEnv("VORTAN_COM1", line.slave);
  }
  void TearDown() override {
    CloseModemLine(line);
    TempDirTest::TearDown();
  }

  // The idle wait until the line's next timed look (at most a second of
  // the test clock), and a breath of real time for the pty.
  static void WaitForLook() { line_test::Breathe(); platform::IdleWait(1000); }

  ModemLine line;
};

}  // namespace modem_line
