// Test support: a board laid out under a temporary drive C: for the door's
// flows. The door's directory (the current one) holds VORTAN.DAT and the
// log; C:\NODE1\ is the board's directory with the caller's SFDOORS.DAT
// and SFEVENTS.DAT. The caller, Jane Caller at level 10, has 100 minutes
// left at the test clock's 12:00:00. Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "accounts/account_dir_fixture.h"
#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"
#include "caller/minutes_left.h"
#include "door/bank_state.h"
#include "platform/file_faults.h"
#include "platform/testing.h"
#include "platform/wait.h"

constexpr char kCallerName[] = "Jane Caller";
constexpr char kNodeDir[] = "C:\\NODE1\\";

class DoorBoardTest : public AccountDirTest {
 protected:
  void SetUp() override {
    AccountDirTest::SetUp();
    DoorInfo.userName = kCallerName;
    DoorInfo.securityLevel = 10;
    DoorInfo.HostPath = kNodeDir;
    MaxBalance = kDefaultMaxBalance;
    CurrentAccount = NewAccountRecord();
    CurrentAccount.Name = kCallerName;
    TimeAdjustSeconds = 0;
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(DoorValues()));
    Write("NODE1/SFEVENTS.DAT", "");
  }
  void TearDown() override {
    platform::SetServiceHook(nullptr);
    platform::internal::SimulateMountWithoutLocks(false);
    AccountDirTest::TearDown();
  }

  // What the board wrote for the caller.
  boardfiles::CallerValues DoorValues() const {
    boardfiles::CallerValues values;
    values.userName = kCallerName;
    values.securityLevel = 10;
    values.hostPath = kNodeDir;
    values.minutesThisCall = 100;
    values.logonSeconds = 12 * 3600 - 1;
    return values;
  }

  // The caller's balance, both as the door holds it and as stored.
  void GiveBalance(int32_t minutes) {
    CurrentAccount.Balance = minutes;
    WriteAccounts({StoredAccount(kCallerName, minutes)});
  }

  // A kind-2 event today that MinutesToNextEvent puts `minutes` away at
  // the test clock's 12:00:00 (it counts whole minutes from the stopwatch
  // clock, one second ahead).
  void EventIn(int minutes) {
    Write("NODE1/SFEVENTS.DAT",
          boardfiles::EventRecord(boardfiles::kEventKindDoorLimit, 0,
                                  boardfiles::ClockSeconds(12, 0) + minutes * 60.0 + 30,
                                  boardfiles::kEveryDay));
  }

  // Line 16 of the board's door file, in seconds.
  int64_t ExtraSeconds() const {
    int64_t seconds = -1;
    EXPECT_TRUE(boardfiles::ExtraSecondsOf(Read("NODE1/SFDOORS.DAT"), seconds));
    return seconds;
  }

  // The caller's stored balance; -1 when there is no record.
  int32_t StoredBalance() const {
    if (!Exists("VORTAN.DAT")) return -1;
    for (const AccountRecord& r : ReadAccounts()) {
      if (r.Name == kCallerName) return r.Balance;
    }
    return -1;
  }
};
