/*
 * These tests pin down how ChooseConsoleMode weighs the setting, the four line names and the two
 * descriptors serving as standard input and output. The fixture supplies a temporary file,
 * /dev/null and a socket pair, so the real standard streams are not touched. A line that leads to
 * the same file or socket as a stream gives no console, otherwise the output here gives a
 * transcript, and a known setting decides by itself.
 */
#include "platform/console/console_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::console {
namespace {

// A file and a socket to stand in for the standard streams.
class ConsoleChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "console_choiceXXXXXX").string();
    fileFd = mkstemp(name.data());
    // mkstemp fills in the X's within name, so the path is copied after the call.
    path = name;
    ASSERT_GE(fileFd, 0);
    otherFd = open("/dev/null", O_RDONLY);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  }
  void TearDown() override {
    close(fileFd);
    close(otherFd);
    close(sockets[0]);
    close(sockets[1]);
    unlink(path.c_str());
  }
  static std::vector<std::string> Only(const std::string& com1) {
    return {com1, "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  }
  // The -1 values matter when SetUp stops early: TearDown still runs, and close(-1) just fails.
  int fileFd = -1;
  int otherFd = -1;
  int sockets[2] = {-1, -1};
  std::string path;
};

TEST_F(ConsoleChoice, NoneWhenALineIsTheStandardOutputOrInput) {
  // The copy has another number but the same open file, so comparing descriptor numbers would not
  // find the match.
  const int copy = dup(fileFd);
  const std::string fd = std::to_string(copy);
  const std::string socket = std::to_string(sockets[0]);
  // Standard output is the file; input elsewhere.
  EXPECT_EQ(ChooseConsoleMode("", Only("fd:" + fd), otherFd, fileFd), ConsoleMode::kNone);
  EXPECT_EQ(ChooseConsoleMode("", Only("fd:" + fd + ",telnet"), otherFd, fileFd), ConsoleMode::kNone);
  EXPECT_EQ(ChooseConsoleMode("", Only(path), otherFd, fileFd), ConsoleMode::kNone);
  EXPECT_EQ(ChooseConsoleMode("", {"/dev/ttyS0", "/dev/ttyS1", path, "/dev/ttyS3"}, otherFd, fileFd),
            ConsoleMode::kNone);
  // Standard input is the caller's socket.
  const int socketCopy = dup(sockets[0]);
  EXPECT_EQ(ChooseConsoleMode("", Only("fd:" + socket), socketCopy, fileFd), ConsoleMode::kNone);
  close(socketCopy);
  close(copy);
}

TEST_F(ConsoleChoice, ByItselfTranscriptWhenTheOutputIsNoTerminal) {
  const std::string socket = std::to_string(sockets[1]);
  // None of these lines is a standard stream: a live socket, a missing device, malformed numbers,
  // a number not expected to be open, and no name.
  for (const std::string& com1 : {"fd:" + socket, std::string("/no/such/device"), std::string("fd:x"),
                                  std::string("fd:"), std::string("fd:999"), std::string("")}) {
    EXPECT_EQ(ChooseConsoleMode("", Only(com1), otherFd, fileFd), ConsoleMode::kTranscript) << com1;
    // A setting that is not recognised gives the same result as an empty one.
    EXPECT_EQ(ChooseConsoleMode("something", Only(com1), otherFd, fileFd), ConsoleMode::kTranscript) << com1;
  }
}

TEST_F(ConsoleChoice, ASettingIsTaken) {
  EXPECT_EQ(ChooseConsoleMode("tty", Only(path), otherFd, otherFd), ConsoleMode::kTty);
  EXPECT_EQ(ChooseConsoleMode("transcript", Only(path), otherFd, otherFd), ConsoleMode::kTranscript);
  EXPECT_EQ(ChooseConsoleMode("none", Only(path), otherFd, otherFd), ConsoleMode::kNone);
}

}  // namespace
}  // namespace platform::console
