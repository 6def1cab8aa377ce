// Many callers at once through the board simulator's telnet service,
// each on a node of its own, all against one VORTAN.DAT that none of them
// finds at first, each depositing and withdrawing many times. Every caller
// is served to the end and told what the board grants; every balance is
// what that caller's moves add up to; the account file holds one whole
// record a caller; and every log line is whole and in the log.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
#include "support/telnet_caller.h"

namespace faults {
namespace {

constexpr int kMinutes = 300;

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

// One caller's call on `line`, from the connection to the line's end.
void Talk(TelnetCaller& line, int port, int index, int moves, CallerResult& result) {
  std::mt19937 random(static_cast<uint32_t>(index * 7919 + 17));
  result.name = "CALLER " + std::to_string(100 + index);
  std::string part;
  if (!ConnectCaller(line, port)) {
    result.trouble = "no connection";
    return;
  }
  if (!ReadUntil(line, "What is your name? ", part)) {
    result.trouble = "no name asked: " + part;
    return;
  }
  TypeAsCaller(line, result.name + "\r\n");
  if (!ReadUntil(line, "Enter Option: ", part) ||
      part.find(Balance(result.name, 0)) == std::string::npos) {
    result.trouble = "no first menu: " + part;
    return;
  }
  for (int move = 0; move < moves; ++move) {
    const bool deposit = move % 2 == 0 || result.balance == 0;
    const int64_t amount =
        deposit ? 1 + random() % 9
                : 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(result.balance));
    TypeAsCaller(line, deposit ? "1" : "2");
    if (!ReadUntil(line, ") : ", part)) {
      result.trouble = "no amount asked: " + part;
      return;
    }
    TypeAsCaller(line, std::to_string(amount) + "\r\n");
    result.balance += deposit ? amount : -amount;
    (deposit ? result.deposits : result.withdrawals) += 1;
    if (!ReadUntil(line, "Enter Option: ", part) ||
        part.find(Balance(result.name, result.balance)) == std::string::npos) {
      result.trouble = "move " + std::to_string(move) + " not shown: " + part;
      return;
    }
  }
  TypeAsCaller(line, "q");
  if (!ReadUntil(line, "Thank you for calling - goodbye!\r\n", part)) {
    result.trouble = "no goodbye: " + part;
    return;
  }
  result.grant = part;
  result.served = WaitForEnd(line);
  if (!result.served) result.trouble = "the line stayed up after the goodbye";
}

void Call(int port, int index, int moves, CallerResult& result) {
  TelnetCaller line;
  Talk(line, port, index, moves, result);
  CloseCaller(line);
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
