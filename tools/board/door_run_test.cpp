// What the board says it grants after a call, and a stop sent to the board
// reaching the door.
#include "board/door_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/signal_pipe.h"
#include "boardfiles/door_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace board {
namespace {

using DoorRunTest = TempDirTest;

TEST_F(DoorRunTest, GrantTextTellsWhatLineSixteenHolds) {
  struct Case {
    std::string line16;
    std::string text;
  } cases[] = {
      {"600", "holds 600 seconds: the board grants 10 minutes more."},
      {"61", "holds 61 seconds: the board grants 1 minute 1 second more."},
      {"90", "holds 90 seconds: the board grants 1 minute 30 seconds more."},
      {"-1200", "holds -1200 seconds: the board takes 20 minutes off this call."},
      {"-59", "holds -59 seconds: the board takes 59 seconds off this call."},
      {"0", "holds 0 seconds: the board grants no extra time."},
      {"12x", "cannot be read: the board grants no extra time."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = boardfiles::DoorFileLines(boardfiles::CallerValues{});
    lines[15] = c.line16;
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(lines));
    EXPECT_EQ(GrantText(dir_.string(), 1), "Line 16 of C:\\NODE1\\SFDOORS.DAT " + c.text);
  }
}

// A stop that the board catches is passed on to the door, which ends by
// it; the board then has its exit code. In a child: the signals caught
// there are the process's.
TEST_F(DoorRunTest, AStopReachesTheDoorAndTheDoorIsReaped) {
  MakeDirectory("DOOR");
  const std::string root = dir_.string();
  const ChildEnd end = RunInChild([&root](int out) {
    CatchSignals({SIGCHLD, SIGTERM});
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    DoorStart start;
    start.root = root;
    start.program = "/bin/sh";
    start.arguments = {"-c", "echo started; exec sleep 60"};
    start.consoleOut = ready[1];
    std::string error;
    const pid_t door = StartDoor(start, error);
    close(ready[1]);
    char byte = 0;
    if (door < 0 || read(ready[0], &byte, 1) != 1) return;
    raise(SIGTERM);
    WriteAll(out, std::to_string(WaitForDoorPassingOnStops(door)));
  });
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.output, std::to_string(128 + SIGTERM));
}

}  // namespace
}  // namespace board
