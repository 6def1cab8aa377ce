// Many callers at once through the board simulator's telnet service,
// each on a node of its own, all against one VORTAN.DAT that none of them
// finds at first, each depositing and withdrawing many times. Every caller
// is served to the end and told what the board grants; every balance is
// what that caller's moves add up to; the account file holds one whole
// record a caller; and every log line is whole and in the log.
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
#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "e2e_programs.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr int kMinutes = 300;
constexpr int kLostAfterMs = 60000;

using SteadyClock = std::chrono::steady_clock;

// The caller's side of a telnet connection: what came, with the telnet
// commands taken out.
class TelnetCaller {
 public:
  ~TelnetCaller() {
    if (fd_ >= 0) close(fd_);
  }

  bool Connect(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  void Type(const std::string& bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t n = send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Everything up to and with `text` since the last read; false when the
  // line ended or nothing came for a long time first.
  bool ReadUntil(const std::string& text, std::string& part) {
    const SteadyClock::time_point start = SteadyClock::now();
    std::size_t found;
    while ((found = seen_.find(text, taken_)) == std::string::npos) {
      if (ended_ || SteadyClock::now() - start > std::chrono::milliseconds(kLostAfterMs)) {
        part = seen_.substr(taken_);
        return false;
      }
      Receive();
    }
    part = seen_.substr(taken_, found + text.size() - taken_);
    taken_ = found + text.size();
    return true;
  }

  // Waits for the board to close the line.
  bool WaitForEnd() {
    const SteadyClock::time_point start = SteadyClock::now();
    while (!ended_ && SteadyClock::now() - start < std::chrono::milliseconds(kLostAfterMs))
      Receive();
    return ended_;
  }

 private:
  void Receive() {
    pollfd wait = {fd_, POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) return;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ended_ = true;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) Filter(static_cast<uint8_t>(buffer[i]));
  }

  // IAC commands and their options, and SB .. SE, are not data.
  void Filter(uint8_t byte) {
    constexpr uint8_t kIac = 255, kSb = 250, kSe = 240;
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else {
          seen_ += static_cast<char>(byte);
        }
        return;
      case State::kCommand:
        if (byte == kIac) {
          seen_ += static_cast<char>(byte);
          state_ = State::kData;
        } else if (byte == kSb) {
          state_ = State::kSub;
        } else {
          state_ = byte >= 251 ? State::kOption : State::kData;
        }
        return;
      case State::kOption:
        state_ = State::kData;
        return;
      case State::kSub:
        if (byte == kIac) state_ = State::kSubIac;
        return;
      case State::kSubIac:
        state_ = byte == kSe ? State::kData : State::kSub;
        return;
    }
  }

  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  int fd_ = -1;
  std::string seen_;
  std::size_t taken_ = 0;
  bool ended_ = false;
  State state_ = State::kData;
};

struct CallerResult {
  std::string name;
  bool served = false;  // told the grant and goodbye, then the line closed
  std::string trouble;  // what went wrong, for the failure message
  int64_t balance = 0;  // what the caller's moves add up to
  int deposits = 0;
  int withdrawals = 0;
  std::string grant;  // the board's words after the door
};

std::string Balance(const std::string& name, int64_t minutes) {
  return name + " has " + std::to_string(minutes) + " minutes saved in the bank...";
}

void Call(int port, int index, int moves, CallerResult& result) {
  std::mt19937 random(static_cast<uint32_t>(index * 7919 + 17));
  result.name = "CALLER " + std::to_string(100 + index);
  TelnetCaller line;
  std::string part;
  if (!line.Connect(port)) {
    result.trouble = "no connection";
    return;
  }
  if (!line.ReadUntil("What is your name? ", part)) {
    result.trouble = "no name asked: " + part;
    return;
  }
  line.Type(result.name + "\r\n");
  if (!line.ReadUntil("Enter Option: ", part) ||
      part.find(Balance(result.name, 0)) == std::string::npos) {
    result.trouble = "no first menu: " + part;
    return;
  }
  for (int move = 0; move < moves; ++move) {
    const bool deposit = move % 2 == 0 || result.balance == 0;
    const int64_t amount =
        deposit ? 1 + random() % 9
                : 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(result.balance));
    line.Type(deposit ? "1" : "2");
    if (!line.ReadUntil(") : ", part)) {
      result.trouble = "no amount asked: " + part;
      return;
    }
    line.Type(std::to_string(amount) + "\r\n");
    result.balance += deposit ? amount : -amount;
    (deposit ? result.deposits : result.withdrawals) += 1;
    if (!line.ReadUntil("Enter Option: ", part) ||
        part.find(Balance(result.name, result.balance)) == std::string::npos) {
      result.trouble = "move " + std::to_string(move) + " not shown: " + part;
      return;
    }
  }
  line.Type("q");
  if (!line.ReadUntil("Thank you for calling - goodbye!\r\n", part)) {
    result.trouble = "no goodbye: " + part;
    return;
  }
  result.grant = part;
  result.served = line.WaitForEnd();
  if (!result.served) result.trouble = "the line stayed up after the goodbye";
}

// vortan-board serving a board of its own, stopped at the end.
class Served {
 public:
  explicit Served(const std::string& root) : root_(root) {}
  ~Served() { Stop(); }

  bool Start() {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(e2e::kBoardProgram, e2e::kBoardProgram, "serve", root_.c_str(), "--port", "0",
            "--minutes", std::to_string(kMinutes).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
    char line[512];
    if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) return false;
    return std::sscanf(line, "vortan-board: serving telnet callers on 127.0.0.1:%d", &port_) == 1;
  }

  int port() const { return port_; }

  // Stops the service; true when it ended as asked, with code 0.
  bool Stop() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (output_ != nullptr) std::fclose(output_);
    output_ = nullptr;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::string root_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

// A directory of the test's own, removed with all in it at the end.
struct TempDirectory {
  std::string path = boardfiles::MakeTempDirectory("vortan-callers-");
  ~TempDirectory() { boardfiles::RemoveTree(path); }
};

void ManyCallersAtOnce(int callers, int moves) {
  const TempDirectory dir;
  const std::string root = dir.path + "/board";
  const std::string init = std::string(e2e::kBoardProgram) + " init " + root + " --nodes " +
                           std::to_string(callers) + " --switches /M=100000 >/dev/null";
  ASSERT_EQ(std::system(init.c_str()), 0);
  Served board(root);
  ASSERT_TRUE(board.Start());

  std::vector<CallerResult> results(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back(Call, board.port(), i, moves, std::ref(results[i]));
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(board.Stop());

  const std::string accounts = boardfiles::ReadHostFile(board::AccountFile(root));
  EXPECT_EQ(accounts.size() % e2e::kAccountRecordSize, 0u);
  std::map<std::string, int64_t> stored;
  for (const e2e::AccountFileRecord& account : e2e::ParseAccounts(accounts)) {
    EXPECT_EQ(stored.count(account.name), 0u) << account.name << " has two records";
    stored[account.name] = account.balance;
  }
  EXPECT_EQ(stored.size(), static_cast<std::size_t>(callers));
  int deposits = 0;
  int withdrawals = 0;
  for (const CallerResult& result : results) {
    SCOPED_TRACE(result.name);
    EXPECT_TRUE(result.served) << result.trouble;
    EXPECT_EQ(stored[result.name], result.balance);
    const std::string grant = " holds " + std::to_string(-60 * result.balance) + " seconds";
    EXPECT_NE(result.grant.find(grant), std::string::npos) << result.grant;
    deposits += result.deposits;
    withdrawals += result.withdrawals;
  }

  // Every line whole, each caller's two start lines and last line there,
  // one line for each move; none sent to the fallback.
  const std::regex whole(
      "        (CALLER [1-3][0-9][0-9] began VORTAN with [0-9]+ minutes left at "
      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]|"
      "\\.   [0-9]+ minutes stored on database|\\.   Deposit Requested|\\.   Deposited [0-9]+ "
      "minutes|"
      "\\.   Withdrawl Requested|\\.   Withdrew [0-9]+ minutes|\\.   Creating a user file|"
      "\\.   Option Q selected with [0-9]+ minutes left)");
  std::map<std::string, int> kinds;
  const std::vector<std::string> log =
      boardfiles::SplitDoorLines(boardfiles::ReadHostFile(board::DoorLogFile(root)));
  for (const std::string& line : log) {
    EXPECT_TRUE(std::regex_match(line, whole)) << "not a whole line: " << line;
    // The line's kind: its text up to its first number, after the indent.
    const std::size_t number = line.find_first_of("0123456789", 8);
    kinds[line.substr(8, number == std::string::npos ? std::string::npos : number - 8)] += 1;
  }
  EXPECT_EQ(kinds[".   Deposit Requested"], deposits);
  EXPECT_EQ(kinds[".   Deposited "], deposits);
  EXPECT_EQ(kinds[".   Withdrawl Requested"], withdrawals);
  EXPECT_EQ(kinds[".   Withdrew "], withdrawals);
  EXPECT_EQ(kinds[".   Option Q selected with "], callers);
  EXPECT_GE(kinds[".   Creating a user file"], 1);  // by every door that found none
  EXPECT_LE(kinds[".   Creating a user file"], callers);
  EXPECT_FALSE(WaitForFile(root + "/PRIVATE.LOG", 0));
}

TEST(ManyCallers, ThirtyTwoAtOnceEachServedWithTrueBalances) { ManyCallersAtOnce(32, 10); }

TEST(SoakManyCallers, ThirtyTwoAtOnceTwoHundredMovesEach) { ManyCallersAtOnce(32, 200); }

// Every node number a door file can hold, each node's caller at once.
TEST(SoakManyCallers, TwoHundredFiftyFiveAtOnceTenMovesEach) { ManyCallersAtOnce(255, 10); }

}  // namespace
}  // namespace faults
