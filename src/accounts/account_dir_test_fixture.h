// Test support: a temporary directory as drive C: and the door's current
// directory, a log at C:\VORTAN.LOG, the caller's I/O started in local
// mode, VORTAN.DAT written and read back record by record, and the log read
// back line by line. Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_record.h"
#include "accounts/stored_accounts_test_support.h"
#include "boardfiles/door_file.h"
#include "caller/caller_port.h"
#include "caller/minutes_left.h"
#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "host/board_dir_test_fixture.h"
#include "host/door_info.h"
#include "platform/testing.h"

// The records in `bytes`, the bytes of a VORTAN.DAT; a fragment at the end
// fails the test.
inline std::vector<AccountRecord> AccountsIn(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % kAccountRecordSize, 0u) << "a fragment in VORTAN.DAT";
  return WholeAccounts(bytes);
}

// The log's lines without their eight leading blanks, each of which must be
// there.
inline std::vector<std::string> LogLinesOf(std::string_view log) {
  std::vector<std::string> lines = boardfiles::SplitDoorLines(log);
  for (std::string& line : lines) {
    EXPECT_EQ(line.substr(0, 8), "        ");
    line.erase(0, 8);
  }
  return lines;
}

class AccountDirTest : public BoardDirTest {
 protected:
  void SetUp() override {
    BoardDirTest::SetUp();
    DoorInfo = DoorInfoRecord{};
    // A local caller with 100 minutes left at the test clock's 12:00:00.
    DoorInfo.minutesThisCall = 100;
    DoorInfo.logonSeconds = 12 * 3600 - 1;
    CommandLine = " /LOG=C:\\VORTAN.LOG";
    SetUpLog();
    InitCallerIO();
    StartCallTime();
    platform::testing::TakeConsoleOutput();
  }

  void WriteAccounts(const std::vector<AccountRecord>& records, std::string_view tail = {}) {
    std::string bytes;
    for (const AccountRecord& r : records) bytes += RecordBytes(r);
    bytes += tail;
    Write("VORTAN.DAT", bytes);
  }

  // The records of VORTAN.DAT; the file must hold whole records only.
  std::vector<AccountRecord> ReadAccounts() const { return AccountsIn(Read("VORTAN.DAT")); }

  // The log's lines without their eight leading blanks.
  std::vector<std::string> LogLines() const { return LogLinesOf(Read("VORTAN.LOG")); }
};
