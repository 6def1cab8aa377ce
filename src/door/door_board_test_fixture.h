// Test support: a board laid out under a temporary drive C: for the door's
// flows. The door's directory (the current one) holds VORTAN.DAT and the
// log; C:\NODE1\ is the board's directory with the caller's SFDOORS.DAT
// and SFEVENTS.DAT, for node 1. The caller, Jane Caller at level 10, has 100 minutes
// left at the test clock's 12:00:00. Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "accounts/account_dir_test_fixture.h"
#include "accounts/move_record.h"
#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"
#include "caller/minutes_left.h"
#include "door/bank_state.h"
#include "platform/testing.h"

constexpr char kCallerName[] = "Jane Caller";
constexpr char kNodeDir[] = "C:\\NODE1\\";

// The option lines of the main menu.
constexpr char kMenuOptions[] =
    "Select one of the following options:\r\n\r\n"
    "     <1>  Deposit time into bank\r\n"
    "     <2>  Withdraw time from the bank\r\n"
    "\r\n"
    "     <Q>  Quit - Return to BBS\r\n\r\n";

// What the board wrote for the caller: level 10 on node 1, 100 minutes
// left at the test clock's 12:00:00.
inline boardfiles::CallerValues CallerDoorValues() {
  boardfiles::CallerValues values;
  values.userName = kCallerName;
  values.securityLevel = 10;
  values.hostPath = kNodeDir;
  values.minutesThisCall = 100;
  values.logonSeconds = 12 * 3600 - 1;
  return values;
}

// Line 16 of the door file `text`, in seconds; -1 (and a failure) when it
// cannot be read.
inline int64_t ExtraSecondsIn(std::string_view text) {
  int64_t seconds = -1;
  EXPECT_TRUE(boardfiles::ExtraSecondsOf(text, seconds));
  return seconds;
}

// For platform::testing::AtMs: the keys of the std::string at `keys`
// arrive on the keyboard.
inline void PushKeysAction(void* keys) {
  platform::testing::PushKeys(*static_cast<const std::string*>(keys));
}

class DoorBoardTest : public AccountDirTest {
 protected:
  void SetUp() override {
    AccountDirTest::SetUp();
    DoorInfo.userName = kCallerName;
    DoorInfo.securityLevel = 10;
    DoorInfo.HostPath = kNodeDir;
    DoorInfo.nodeNumber = 1;
    MaxBalance = kDefaultMaxBalance;
    CurrentAccount = NewAccountRecord();
    CurrentAccount.Name = kCallerName;
    TimeAdjustSeconds = 0;
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(CallerDoorValues()));
    Write("NODE1/SFEVENTS.DAT", "");
  }
  // The caller's balance, both as the door holds it and as stored.
  void GiveBalance(int32_t minutes) {
    CurrentAccount.Balance = minutes;
    WriteAccounts({FixedTimeAccount(kCallerName, minutes)});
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
  int64_t ExtraSeconds() const { return ExtraSecondsIn(Read("NODE1/SFDOORS.DAT")); }

  // The state of the node's record of a move in flight (VORTAN.001): its
  // live move's, kNone when it is missing or clear.
  MoveState NodeRecordState() const { return NodeRecord().state; }
  MoveRecord NodeRecord() const {
    MoveRecord record;
    if (!Exists("VORTAN.001")) return record;
    const std::string bytes = Read("VORTAN.001");
    if (bytes.size() < kMoveSlotSize ||
        !DecodeMoveSlot(reinterpret_cast<const uint8_t*>(bytes.data()), record)) {
      return MoveRecord{};
    }
    return record;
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
