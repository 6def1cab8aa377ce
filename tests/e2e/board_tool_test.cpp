// vortan-board itself: the board it lays out, a call as the board runs it,
// and telnet callers served on the loopback, several at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "e2e_programs.h"

namespace e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A running vortan-board and the test's ends of its pipes. -1 marks an end that is not open, which
// Finish then leaves alone.
struct Started {
  pid_t pid = -1;
  int input = -1;   // the program's standard input, to write
  int output = -1;  // its standard output and error, to read
};

// Starts vortan-board with its standard streams on two pipes. Both are close-on-exec, so the
// program does not inherit the test's ends: holding the writing end of its own input, it would
// never see that input end. A pid of -1 tells the caller that nothing was started.
Started Launch(const std::vector<std::string>& arguments) {
  int in[2], out[2];
  Started started;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return started;
  started.pid = fork();
  if (started.pid == 0) {
    // The copies dup2 makes do not carry the close-on-exec flag, so 0, 1 and 2 stay open in the
    // program.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBoardProgram));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kBoardProgram, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
    // test process, and the test sees code 127.
    _exit(127);
  }
  // The child's ends must go here too: as long as the test itself held out[1], reading the output
  // would never come to an end.
  close(in[0]);
  close(out[1]);
  started.input = in[1];
  started.output = out[0];
  return started;
}

// Reads `fd` until `text` has come after `from` (or the end, or 30 seconds).
bool ReadFor(int fd, std::string& into, std::string_view text, std::size_t from = 0) {
  const SteadyClock::time_point start = SteadyClock::now();
  char buffer[4096];
  // What `into` holds already is searched before anything is read, so a text that came along with
  // an earlier read is found at once. To wait for a new copy of a repeated prompt, pass a `from`
  // behind the old one.
  while (into.find(text, from) == std::string::npos) {
    if (SteadyClock::now() - start > std::chrono::seconds(30)) return false;
    pollfd wait = {fd, POLLIN, 0};
    // Waits a second at most at a time, so that the 30 second limit is also noticed when the other
    // side stays silent.
    if (poll(&wait, 1, 1000) <= 0) continue;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return into.find(text, from) != std::string::npos;
    into.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Asks ReadFor for a text the output is not expected to hold, so that it reads on to the end of
// the stream. The result is dropped, so running into the 30 second limit looks the same as
// reaching the end.
void ReadToEnd(int fd, std::string& into) {
  ReadFor(fd, into, std::string(1, '\0') + "never");
}

// Closes the input first, so that a program still reading it sees its end, then waits. Read the
// output to its end before calling this: nothing drains the pipe during waitpid, and a program
// blocked on a full pipe would not exit. Gives -1 when a signal ended the program.
int Finish(Started& started) {
  int status = 0;
  if (started.input >= 0) close(started.input);
  waitpid(started.pid, &status, 0);
  if (started.output >= 0) close(started.output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs vortan-board with `typed` as its input; gives the exit code and
// everything it wrote.
int RunBoard(const std::vector<std::string>& arguments, std::string_view typed,
             std::string& output) {
  Started started = Launch(arguments);
  if (started.pid < 0) return -1;
  if (!typed.empty() && write(started.input, typed.data(), typed.size()) < 0) return -1;
  // The program sees the end of its input after `typed`. The -1 keeps Finish from closing the same
  // number again.
  close(started.input);
  started.input = -1;
  ReadToEnd(started.output, output);
  return Finish(started);
}

// Opens a TCP connection to `port` on the loopback address. The caller owns the descriptor; -1
// means that the connection failed.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// MSG_NOSIGNAL turns a connection closed by the other side into a failed assertion instead of a
// SIGPIPE that would end the whole test program. The assertion leaves only this function; the test
// calling it goes on.
void Send(int fd, std::string_view bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Gives each test a temporary directory of its own. `root` is a path inside it that SetUp does not
// create, as `init` has to lay the board out there. TearDown cuts `root` at its last slash and
// removes the whole temporary directory, so siblings such as root + "2" would go too.
class BoardTool : public ::testing::Test {
 protected:
  void SetUp() override { root = boardfiles::MakeTempDirectory("vortan-board-") + "/BBS"; }
  void TearDown() override { boardfiles::RemoveTree(root.substr(0, root.rfind('/'))); }

  std::string root;
};

TEST_F(BoardTool, InitLaysOutAMultiNodeBoard) {
  std::string output;
  ASSERT_EQ(RunBoard({"init", root, "--nodes", "3", "--event", "23:00", "--event=01:30:15,sun,done",
                      "--switches", "/M=120 /F=23 /T=2"},
                     "", output),
            0)
      << output;
  EXPECT_EQ(boardfiles::ReadHostFile(root + "/SF/SFSYSTEM.DAT").size(), boardfiles::kSystemRecordSize);
  // The times are seconds since midnight: 23:00 is 82800 and 01:30:15 is 5415. The event given
  // without a day is expected with 7, the Sunday one with 0, and "done" shows as the 1 in the
  // second record.
  const std::string events = boardfiles::EventRecord(2, 0, 23 * 3600, 7) +
                             boardfiles::EventRecord(2, 1, 3600 + 30 * 60 + 15, 0);
  for (int node = 1; node <= 3; ++node) {
    SCOPED_TRACE(node);
    const std::string dir = root + "/NODE" + std::to_string(node);
    EXPECT_EQ(boardfiles::ReadHostFile(dir + "/SFNODE.DAT"), boardfiles::NodeRecord("C:\\SF\\"));
    EXPECT_EQ(boardfiles::ReadHostFile(dir + "/SFEVENTS.DAT"), events);
  }
  // Three nodes were asked for, so a fourth directory would mean that the count was overrun.
  EXPECT_FALSE(std::filesystem::exists(root + "/NODE4"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "/DOOR"));
  // `init` leaves the bank unmade; the calls in the tests below are what bring VORTAN.DAT into
  // being.
  EXPECT_FALSE(std::filesystem::exists(root + "/DOOR/VORTAN.DAT"));
  EXPECT_EQ(boardfiles::ReadHostFile(root + "/DOOR/VORTAN.CMD"),
            "; Switches for VORTAN on this board. \";\" starts a comment.\r\n"
            "/LOG=C:\\DOOR\\VORTAN.LOG\r\n"
            "/M=120 /F=23 /T=2\r\n");

  output.clear();
  // A board that exists already gives 1, while the wrong command lines below give 2, so a script
  // can tell the two apart.
  EXPECT_EQ(RunBoard({"init", root}, "", output), 1);
  EXPECT_NE(output.find("holds a board already"), std::string::npos) << output;
  // One mistake to a command line: an hour past 23, no nodes, an unknown kind of line, `serve`
  // without its port, an unknown command. The `init` cases name root + "2", where no board exists,
  // so that the refusal comes from the option and not from the board laid out above.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"init", root + "2", "--event", "25:00"},
        {"init", root + "2", "--nodes", "0"},
        {"call", root, "--line", "modem"},
        {"serve", root},
        {"dance", root}}) {
    output.clear();
    EXPECT_EQ(RunBoard(wrong, "", output), 2) << wrong[0] << " " << wrong.back();
  }
  output.clear();
  EXPECT_EQ(RunBoard({"--help"}, "", output), 0);
  for (const char* option : {"--nodes", "--event", "--switches", "--name", "--level", "--minutes",
                             "--node", "--line local", "--line pty", "--line socket", "--door",
                             "--port"}) {
    EXPECT_NE(output.find(option), std::string::npos) << option;
  }
}

// A whole call over a socket: deposit 20 of 90 minutes, quit, then compare what the caller saw
// with the door file, the bank and the log left on disk. Each key is sent only once its prompt has
// been read.
TEST_F(BoardTool, CallOnASocketRunsTheDoorWithTheBoardsSwitchesAndReadsLineSixteenBack) {
  std::string output;
  ASSERT_EQ(RunBoard({"init", root, "--nodes", "2", "--switches", "/M=120"}, "", output), 0);
  output.clear();
  // The caller types at each prompt: what a caller types before the door
  // has opened its port is not kept.
  Started call = Launch({"call", root, "--name", "ANN LEE", "--minutes", "90", "--line", "socket"});
  ASSERT_TRUE(ReadFor(call.output, output, "Enter Option: ")) << output;
  ASSERT_EQ(write(call.input, "1", 1), 1);
  ASSERT_TRUE(ReadFor(call.output, output, ") : ")) << output;
  ASSERT_EQ(write(call.input, "20\r", 3), 3);
  // The first menu's prompt is still in `output`, so the search starts at the amount prompt. From
  // 0 it would succeed at once, and the "q" would go out before the deposit was answered.
  ASSERT_TRUE(ReadFor(call.output, output, "Enter Option: ", output.find(") : "))) << output;
  ASSERT_EQ(write(call.input, "q", 1), 1);
  // The caller stays on the line until the door has let go of it.
  ASSERT_TRUE(ReadFor(call.output, output, "the door ended")) << output;
  close(call.input);
  call.input = -1;
  ReadToEnd(call.output, output);
  EXPECT_EQ(Finish(call), 0) << output;
  EXPECT_NE(output.find("Checking to see if ANN LEE has any time deposited ..."), std::string::npos)
      << output;
  // 90 minutes less the 20 deposited leave the 70 expected below.
  EXPECT_NE(output.find("maximum bank account limit at 120 minutes."), std::string::npos) << output;
  EXPECT_NE(output.find("ANN LEE has 20 minutes saved in the bank...\r\nYou have 70 minutes left"),
            std::string::npos)
      << output;
  // 20 minutes are 1200 seconds, negative because they come off the call.
  EXPECT_NE(output.find("\r\nLine 16 of C:\\NODE1\\SFDOORS.DAT holds -1200 seconds: the board "
                        "takes 20 minutes off this call.\r\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("the door ended with exit code 0, leaving the line up."), std::string::npos)
      << output;
  const std::vector<std::string> lines =
      boardfiles::SplitDoorLines(boardfiles::ReadHostFile(root + "/NODE1/SFDOORS.DAT"));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[1], "ANN LEE");
  EXPECT_EQ(lines[5], "1");
  EXPECT_EQ(lines[8], "C:\\NODE1\\");
  EXPECT_EQ(lines[13], "90");
  EXPECT_EQ(lines[15], "-1200");
  const std::vector<AccountFileRecord> accounts =
      ParseAccounts(boardfiles::ReadHostFile(root + "/DOOR/VORTAN.DAT"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].name, "ANN LEE");
  EXPECT_EQ(accounts[0].balance, 20);
  EXPECT_NE(boardfiles::ReadHostFile(root + "/DOOR/VORTAN.LOG").find("        .   Deposited 20 minutes\r\n"),
            std::string::npos);
}

TEST_F(BoardTool, LocalCallAtThisTerminal) {
  std::string output;
  ASSERT_EQ(RunBoard({"init", root, "--nodes", "1"}, "", output), 0);
  output.clear();
  EXPECT_EQ(RunBoard({"call", root, "--name", "Demo Sysop"}, "q", output), 0) << output;
  EXPECT_NE(output.find("Demo Sysop has 0 minutes saved in the bank..."), std::string::npos) << output;
  EXPECT_NE(output.find("One second please..."), std::string::npos) << output;
  EXPECT_NE(output.find("Line 16 of C:\\NODE1\\SFDOORS.DAT holds 0 seconds: the board grants no "
                        "extra time."),
            std::string::npos)
      << output;
  const std::vector<std::string> lines =
      boardfiles::SplitDoorLines(boardfiles::ReadHostFile(root + "/NODE1/SFDOORS.DAT"));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[4], "0");  // no line: the local caller
  EXPECT_EQ(lines[10], "999");
}

// What a telnet caller of `serve` has received so far.
struct TelnetCaller {
  // `seen` keeps the raw bytes, telnet commands included, and grows over the whole connection.
  int fd = -1;
  std::string seen;
};

// Three callers fill three nodes, a fourth is turned away, and the three leave in different ways:
// after a deposit, at once, and by hanging up. The server's own output and the bank are checked
// after it has been stopped.
TEST_F(BoardTool, ServeTakesTelnetCallersOneNodeEachAndTellsThemWhatTheBoardGrants) {
  std::string output;
  ASSERT_EQ(RunBoard({"init", root, "--nodes", "3"}, "", output), 0);
  // Port 0 lets the system pick a free port, so that tests running side by side do not collide;
  // the number is then taken from what `serve` prints.
  Started serve = Launch({"serve", root, "--port", "0"});
  std::string served;
  ASSERT_TRUE(ReadFor(serve.output, served, " with 3 nodes")) << served;
  const std::size_t colon = served.find("127.0.0.1:");
  ASSERT_NE(colon, std::string::npos);
  const int port = std::stoi(served.substr(colon + 10));

  const std::string offer = "\xff\xfb\x01\xff\xfb\x03";  // IAC WILL ECHO, IAC WILL SGA
  const char* names[3] = {"ANN LEE", "BOB RAY", "CY YOUNG"};
  TelnetCaller callers[3];
  // Each caller waits for the greeting before the next one connects, which makes the nodes come
  // out in order, 1 to 3.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    callers[i].fd = Connect(port);
    ASSERT_GE(callers[i].fd, 0);
    ASSERT_TRUE(ReadFor(callers[i].fd, callers[i].seen, "What is your name? ")) << callers[i].seen;
    // Compared whole, not searched: the telnet offer must come first, and nothing may follow the
    // prompt before the caller answers.
    EXPECT_EQ(callers[i].seen, offer + "\r\nVORTAN test board - node " + std::to_string(i + 1) +
                                   "\r\n\r\nWhat is your name? ");
    // The client agrees and asks for a terminal type, which the board refuses.
    Send(callers[i].fd, "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x18");
    Send(callers[i].fd, std::string(names[i]) + "\r\n");
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ReadFor(callers[i].fd, callers[i].seen, "Enter Option: ")) << callers[i].seen;
    EXPECT_NE(callers[i].seen.find("\xff\xfe\x18"), std::string::npos);  // IAC DONT TTYPE
    // The name is seen here because the board echoes it, as its WILL ECHO announced; the door's
    // title must follow directly.
    EXPECT_NE(callers[i].seen.find(std::string(names[i]) + "\r\n\r\nVORTAN Time Bank Door"),
              std::string::npos)
        << callers[i].seen;
  }
  // Every node is in use: a fourth caller is turned away.
  TelnetCaller fourth;
  // The board is expected to close this connection itself, which is what ends ReadToEnd.
  fourth.fd = Connect(port);
  ReadToEnd(fourth.fd, fourth.seen);
  EXPECT_EQ(fourth.seen, offer + "\r\nEvery node of this board is busy - please call again later.\r\n");
  close(fourth.fd);

  // Ann deposits 7 minutes and leaves; Bob leaves at once; Cy hangs up.
  Send(callers[0].fd, "1");
  // Searches only what arrives from here on, so text received before the "1" cannot satisfy the
  // wait.
  ASSERT_TRUE(ReadFor(callers[0].fd, callers[0].seen, ") : ", callers[0].seen.size()));
  Send(callers[0].fd, "7\r\n");
  const std::size_t afterAmount = callers[0].seen.size();
  ASSERT_TRUE(ReadFor(callers[0].fd, callers[0].seen, "Enter Option: ", afterAmount));
  Send(callers[0].fd, "Q");
  Send(callers[1].fd, "q");
  // Closing the socket without a "q" is the hang-up; the door is still expected to end with code
  // 0, and `serve` to report the line as hung up.
  close(callers[2].fd);
  for (int i = 0; i < 2; ++i) ReadToEnd(callers[i].fd, callers[i].seen);
  // 7 minutes are 420 seconds, again negative because they were deposited.
  EXPECT_NE(callers[0].seen.find("One second please...\r\n\r\nLine 16 of C:\\NODE1\\SFDOORS.DAT holds "
                                 "-420 seconds: the board takes 7 minutes off this call.\r\n"
                                 "Thank you for calling - goodbye!\r\n"),
            std::string::npos)
      << callers[0].seen;
  EXPECT_NE(callers[1].seen.find("One second please...\r\n\r\nLine 16 of C:\\NODE2\\SFDOORS.DAT holds "
                                 "0 seconds: the board grants no extra time.\r\n"),
            std::string::npos)
      << callers[1].seen;
  close(callers[0].fd);
  close(callers[1].fd);
  // Stopping the server before this line has come could cut off the handling of the hang-up, which
  // the checks below rely on.
  ASSERT_TRUE(ReadFor(serve.output, served, "node 3: CY YOUNG left the door")) << served;
  kill(serve.pid, SIGTERM);
  ReadToEnd(serve.output, served);
  EXPECT_EQ(Finish(serve), 0);
  EXPECT_NE(served.find("node 1: ANN LEE left the door with exit code 0, the line up."),
            std::string::npos)
      << served;
  EXPECT_NE(served.find("node 3: CY YOUNG left the door with exit code 0, the line hung up."),
            std::string::npos)
      << served;
  EXPECT_NE(served.find("vortan-board: stopped"), std::string::npos) << served;
  const std::vector<AccountFileRecord> accounts =
      ParseAccounts(boardfiles::ReadHostFile(root + "/DOOR/VORTAN.DAT"));
  // Ann's account alone: Bob and Cy moved no minutes, so neither may have left a record.
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, 7);
}

// Two callers hold both nodes without giving a name: one sends a telnet
// NOP every 200 ms, the other floods keys whose echo it never reads. The
// name's deadline from the connection lets both go, and a third caller
// finds a node.
TEST_F(BoardTool, ServeLetsGoOfCallersWhoGiveNoNameByTheDeadline) {
  std::string output;
  ASSERT_EQ(RunBoard({"init", root, "--nodes", "2"}, "", output), 0);
  Started serve = Launch({"serve", root, "--port", "0", "--name-seconds", "2"});
  std::string served;
  ASSERT_TRUE(ReadFor(serve.output, served, " with 2 nodes")) << served;
  const int port = std::stoi(served.substr(served.find("127.0.0.1:") + 10));

  TelnetCaller nops;
  nops.fd = Connect(port);
  ASSERT_TRUE(ReadFor(nops.fd, nops.seen, "What is your name? ")) << nops.seen;
  TelnetCaller flood;
  flood.fd = Connect(port);
  int small = 4096;
  // A small receive buffer makes the echo that is never read back up sooner.
  setsockopt(flood.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(ReadFor(flood.fd, flood.seen, "What is your name? ")) << flood.seen;
  std::string keys;
  // Each pair types a letter and deletes it again, so the board has keys to echo but never an
  // Enter that would finish a name. One round is 8192 bytes.
  for (int i = 0; i < 4096; ++i) keys += "a\x7f";
  // Keys until the board stops taking them, which it does once its echo
  // has filled the connection.
  for (int round = 0; round < 200; ++round) {
    // MSG_DONTWAIT makes a full connection fail at once instead of blocking the test; that failure
    // is the sign that the board has stopped reading.
    if (send(flood.fd, keys.data(), keys.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) break;
  }
  const SteadyClock::time_point start = SteadyClock::now();
  // The NOPs have to go on while the server's output is watched, so this loop reads it itself
  // instead of calling ReadFor. Were the deadline restarted by each byte received, node 1 would
  // never be freed and the 20 seconds would run out.
  while (SteadyClock::now() - start < std::chrono::seconds(20) &&
         served.find("node 1: the caller gave no name") == std::string::npos) {
    Send(nops.fd, "\xff\xf1");  // IAC NOP
    pollfd wait = {serve.output, POLLIN, 0};
    // The wait also paces the NOPs: with the server silent, one goes out every 200 ms, ten times
    // within the 2 second deadline.
    if (poll(&wait, 1, 200) > 0) {
      char buffer[4096];
      const ssize_t got = read(serve.output, buffer, sizeof buffer);
      if (got > 0) served.append(buffer, static_cast<std::size_t>(got));
    }
  }
  EXPECT_NE(served.find("node 1: the caller gave no name within 2 seconds; the node is free again"),
            std::string::npos)
      << served;
  ASSERT_TRUE(ReadFor(serve.output, served, "node 2: the caller gave no name within 2 seconds"))
      << served;
  // The goodbye is looked for on this connection only, as the flooding caller has left its echo
  // unread.
  ReadToEnd(nops.fd, nops.seen);
  EXPECT_NE(nops.seen.find("\r\nNo name in 2 seconds - goodbye.\r\n"), std::string::npos);

  TelnetCaller third;
  third.fd = Connect(port);
  // Being greeted by node 1 shows that the freed node is really given out again, not just reported
  // as free.
  EXPECT_TRUE(ReadFor(third.fd, third.seen, "VORTAN test board - node 1\r\n\r\nWhat is your name? "))
      << third.seen;
  for (int fd : {nops.fd, flood.fd, third.fd}) close(fd);
  kill(serve.pid, SIGTERM);
  ReadToEnd(serve.output, served);
  EXPECT_EQ(Finish(serve), 0);
}

}  // namespace
}  // namespace e2e
