// What the caller I/O tests share: the caller on COM1 behind a scripted
// line, the serial driver and the caller I/O started, a door information
// record with an hour left, helpers to see endings, bytes on the line and
// on the local screen, and actions at given times of the test clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caller/caller.h"
#include "cmdlog/command_line.h"
#include "host/door_info.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace line = platform::testing;

class CallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line::AttachScriptedLine(1);
    InitSerial();
    InitCallerIO();
    DoorInfo = DoorInfoRecord{};
    DoorInfo.comPort = 1;
    DoorInfo.baudRate = 38400;
    DoorInfo.maxBaud = 38400;
    DoorInfo.minutesThisCall = 60;
    DoorInfo.logonSeconds = SecondsSinceMidnight();
    StartCallTime();
    CommandLine.clear();
  }

  void TearDown() override {
    for (uint16_t port = 1; port <= kPortCount; ++port) {
      if (PortTable[port].IsOpen) ClosePort(port);
    }
  }

  // A fresh start within one test, for tests that walk a table of cases.
  void Restart() {
    TearDown();
    platform::testing::Reset();
    actions_.clear();
    sentSoFar_.clear();
    SetUp();
  }

  // Opens the caller's port as the main loop does and asserts it opened.
  static void OpenLine() {
    OpenCallerPort();
    ASSERT_TRUE(PortTable[1].IsOpen);
    Settle();
  }

  // Local mode: the door information file says port 0.
  static void GoLocal() { DoorInfo.comPort = 0; }

  // Leaves the caller `seconds` of time from now (0: used up).
  static void LeaveSeconds(int32_t seconds) {
    DoorInfo.minutesThisCall = 0;
    DoorInfo.extraSeconds = 0;
    DoorInfo.logonSeconds = SecondsSinceMidnight();
    StartCallTime();
    TimeAdjustSeconds = seconds;
  }

  // One platform call with interrupts allowed: the line moves on.
  static void Settle() { platform::ServicePoint(); }

  // The caller sends `bytes`, and the driver takes them in.
  static void CallerSends(std::string_view bytes) {
    line::LineSend(1, bytes);
    for (size_t i = 0; i <= bytes.size(); ++i) Settle();
  }

  // What reached the caller since the last look, and the local screen's
  // byte stream (CON and the standard output) since the last look.
  static std::string Sent() { return line::LineTake(1); }
  static std::string Screen() { return line::TakeConsoleOutput(); }

  // A line on row 5 that must stay, and `prompt` on row 12 as the door
  // writes it through CON, with the cursor after it.
  static void ShowPromptBelowAKeptLine(std::string_view prompt) {
    platform::MoveCursor(1, 5);
    platform::ConsoleWrite("kept");
    platform::MoveCursor(1, 12);
    platform::ConsoleWrite(prompt);
    Screen();
  }

  // The characters of a row of the local screen's cells, without the blanks
  // at its end.
  static std::string ScreenRow(int row) {
    std::string text;
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      text.push_back(static_cast<char>(platform::ReadCell(column, row).character));
    }
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // Runs `body`, which should end the program: the exit code, or -1 when
  // it returned.
  template <typename Body>
  static int EndCode(Body body) {
    try {
      body();
    } catch (const platform::testing::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }

  // Runs `action` when the test clock reaches `ms` (monotonic).
  void At(uint64_t ms, std::function<void()> action) {
    actions_.push_back(std::move(action));
    line::AtMs(
        ms, [](void* context) { (*static_cast<std::function<void()>*>(context))(); },
        &actions_.back());
  }

  // What the line looks like at given times: the bytes that have reached the
  // caller since the start, and DTR.
  struct Checkpoint {
    uint64_t ms;
    std::string sent;
    bool dtr;
  };

  // Schedules the checks; `sentSoFar` collects what the line took.
  void CheckAt(const std::vector<Checkpoint>& checkpoints) {
    for (const Checkpoint& point : checkpoints) {
      At(point.ms, [this, point] {
        Settle();
        sentSoFar_ += Sent();
        EXPECT_EQ(sentSoFar_, point.sent) << "at " << point.ms << " ms";
        EXPECT_EQ(line::LineDtr(1), point.dtr) << "at " << point.ms << " ms";
      });
    }
  }

  // Everything the caller received since the start, checkpoints included.
  std::string AllSent() { return sentSoFar_ += Sent(); }

 private:
  std::deque<std::function<void()>> actions_;
  std::string sentSoFar_;
};
