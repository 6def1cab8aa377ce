// logrotate's "create" rotation of the activity log between two lines of a
// running call: the door opens the log for each line, so the line after
// the rotation goes to the new file, with the mode, owner and group the
// rotation gave it, and the old file keeps every line before.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "program_run.h"

namespace e2e {
namespace {

constexpr const char* kLogrotate = "/usr/sbin/logrotate";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(LogRotation, ACreateRotationBetweenTwoLinesOfACallStartsTheNewLogAtTheNextLine) {
  ASSERT_EQ(access(kLogrotate, X_OK), 0) << "logrotate is not installed (scripts/setup)";
  TestBoard board = MakeBoard();
  const std::string log = board::DoorLogFile(board.root);
  // A group other than the door's own where there is one: the new log
  // keeps the group the rotation gave it.
  const group* users = getgrnam("users");
  const std::string group = users != nullptr ? users->gr_name : getgrgid(getegid())->gr_name;
  const std::string config = board.root + "/vortan.logrotate";
  ASSERT_TRUE(boardfiles::WriteHostFile(
      config, "\"" + log + "\" {\n  create 0664 " + std::string(getpwuid(geteuid())->pw_name) + " " +
                  group + "\n  rotate 2\n  missingok\n}\n"));
  chmod(config.c_str(), 0644);

  DoorSession door;
  DoorSetup setup;
  setup.caller = RemoteCaller(board, "JOHN SMITH", 60);
  StartDoor(board, setup, door);
  ReadUntil(door, "Enter Option: ");
  const std::vector<std::string> before = LogLines(board);
  ASSERT_EQ(before.size(), 2u);  // the start and the balance

  ProgramRun rotate;
  rotate.program = kLogrotate;
  rotate.words = {"-f", "-s", board.root + "/logrotate.state", config};
  const ProgramResult rotated = RunProgram(rotate);
  ASSERT_EQ(rotated.exitCode, 0) << rotated.out << rotated.err;
  struct stat made {};
  ASSERT_EQ(stat(log.c_str(), &made), 0) << "create made no new log";
  EXPECT_EQ(made.st_size, 0);
  EXPECT_EQ(made.st_mode & 07777, 0664u);
  EXPECT_EQ(made.st_gid, getgrnam(group.c_str())->gr_gid);

  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, "5\r");
  ReadUntil(door, "Enter Option: ");
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);

  EXPECT_EQ(Lines(boardfiles::ReadHostFile(log + ".1")), before);
  EXPECT_EQ(LogLines(board),
            (std::vector<std::string>{"        .   Deposit Requested", "        .   Creating a user file",
                                      "        .   Deposited 5 minutes",
                                      "        .   Option Q selected with 55 minutes left"}));
  struct stat after {};
  ASSERT_EQ(stat(log.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, made.st_ino) << "the door wrote into the file the rotation made";
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(after.st_gid, made.st_gid);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
