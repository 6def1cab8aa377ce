// The built door on the modem-line test line, started as a board starts
// it, with the shim preloaded: the pty's slave is the tty it is handed,
// and the test drives the modem's lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "board/board_layout.h"
#include "board/door_run.h"
#include "boardfiles/host_files.h"
#include "modem_line.h"

namespace modem_line {
namespace {

// Each test runs the built door on the slave of a pty and plays both the caller, through the
// master, and the modem, through the line state. SetUp lays out the board and opens the line,
// Start launches the door, Receives waits for its text and Ended collects its exit code. The
// outputs can still be read after the door has ended, because they are kept in the line's slot and
// not in the door.
constexpr uint32_t kDtrRts = TIOCM_DTR | TIOCM_RTS;

class DoorProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShimActive());
    root = boardfiles::MakeTempDirectory("vortan-modem-");
    board::LayoutOptions layout;
    layout.nodes = 1;
    std::string error;
    ASSERT_TRUE(board::LayOutBoard(root, layout, error)) << error;
    ASSERT_TRUE(board::WriteCallerDoorFile(root, 1, board::Caller{}, true));
    line = OpenModemLine();
    ASSERT_GE(line.master, 0);
  }
  void TearDown() override {
    // Ended puts -1 back once it has reaped the door, so a reaped process is not signalled; kill
    // with -1 would reach every process this one may signal.
    if (door > 0) {
      kill(door, SIGKILL);
      waitpid(door, nullptr, 0);
    }
    CloseModemLine(line);
    boardfiles::RemoveTree(root);
  }
  void Start() {
    const int slave = open(line.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    board::DoorStart start;
    start.root = root;
    start.program = VORTAN_DOOR_PROGRAM;
    start.arguments = board::BoardDoorArguments(1, "");
    start.lineFd = slave;
    start.console = "none";
    start.environment = DoorEnvironment();
    std::string error;
    door = board::StartDoor(start, error);
    // Closed before the check of the pid, so that a failed start leaves no slave descriptor open
    // in the test.
    close(slave);
    ASSERT_GT(door, 0) << error;
  }
  // Reads the caller's side until `text` has come, for at most `seconds`.
  bool Receives(std::string_view text, int seconds = 10) {
    // Text gathered by earlier calls stays in received, so a prompt that has already come is found
    // before the clock is looked at.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (received.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{line.master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(line.master, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // The door's exit code once it has ended (at most 20 seconds), or -1.
  int Ended() {
    for (int i = 0; i < 400; ++i) {
      int status = 0;
      if (waitpid(door, &status, WNOHANG) == door) {
        door = -1;
        // A door ended by a signal gives -1, as a timeout does, so a test that expects 0 fails on
        // both.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Receives("\x01never", 0);
      usleep(50000);
    }
    return -1;
  }
  std::string root;
  ModemLine line;
  pid_t door = -1;
  std::string received;
};

TEST_F(DoorProcess, CarrierLossAtTheMenuEndsTheDoorAndDropsDtr) {
  Start();
  ASSERT_TRUE(Receives("Enter Option: "));
  EXPECT_EQ(Outputs(line), kDtrRts) << "raised at the open";
  SetInput(line, TIOCM_CAR, false);
  EXPECT_EQ(Ended(), 0);
  EXPECT_EQ(Outputs(line) & TIOCM_DTR, 0u) << "dropped as the door closed its port";
}

TEST_F(DoorProcess, QuitKeepsDtrForTheBoard) {
  Start();
  ASSERT_TRUE(Receives("Enter Option: "));
  ASSERT_EQ(write(line.master, "Q", 1), 1);
  EXPECT_EQ(Ended(), 0);
  EXPECT_EQ(Outputs(line), kDtrRts);
}

TEST_F(DoorProcess, CtsLowHoldsTheGreetingUntilItRises) {
  // Lowered before the start, so the door meets a low CTS from its first byte on.
  SetInput(line, TIOCM_CTS, false);
  Start();
  EXPECT_FALSE(Receives("Enter Option: ", 2)) << "held while CTS is low";
  // Two bytes may slip out: the one being sent and the one waiting in THR.
  EXPECT_LE(received.size(), 2u);
  SetInput(line, TIOCM_CTS, true);
  EXPECT_TRUE(Receives("Enter Option: "));
}

}  // namespace
}  // namespace modem_line
