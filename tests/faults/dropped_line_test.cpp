// The caller's line dropped at every prompt of a call in turn, over a
// socket and over a pty: the door ends with exit code 0, and what the
// caller had not accepted changes nothing, in VORTAN.DAT, in the board's
// door file or in the log.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr char kName[] = "DROPPED SYSOP";
constexpr int kMinutes = 60;
constexpr int kBalance = 40;

// One step towards the prompt: what the caller types, then what the door
// shows before the line drops.
struct Step {
  std::string typed;
  std::string until;
};

struct DropCase {
  const char* prompt;
  std::vector<Step> steps;
  std::vector<std::string> logged;  // log lines after those of the accepted deposit
};

// The kind of line the caller drops, named for the test's output.
struct CallerLine {
  e2e::LineKind kind;
};

void PrintTo(const CallerLine& line, std::ostream* out) { *out << e2e::LineName(line.kind); }

class DroppedLine : public ::testing::TestWithParam<CallerLine> {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }
  e2e::TestBoard board;
};

TEST_P(DroppedLine, AtEveryPromptNothingUnacceptedChanges) {
  const Step toMenu{"", "Enter Option: "};
  const Step deposit{"1", ") : "};
  const Step withdraw{"2", ") : "};
  const Step list{"L", "More? "};
  const DropCase cases[] = {
      {"the menu", {}, {}},
      {"the deposit amount", {deposit}, {"Deposit Requested"}},
      {"the deposit amount half typed", {deposit, {"3", "3"}}, {"Deposit Requested"}},
      {"the deposit amount after a refusal",
       {deposit, {"99999\r", e2e::kTooHigh}, {"", ") : "}},
       {"Deposit Requested"}},
      {"the withdrawal amount", {withdraw}, {"Withdrawl Requested"}},
      {"the withdrawal amount half typed", {withdraw, {"2", "2"}}, {"Withdrawl Requested"}},
      {"the listing's More?", {list}, {}},
      {"the listing's last key", {list, {"Y", "press a key to continue..."}}, {}},
      {"the menu after the listing",
       {list, {"Y", "press a key to continue..."}, {"x", "Enter Option: "}},
       {}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::vector<e2e::AccountFileRecord> accounts;
    for (int i = 0; i < 24; ++i) accounts.push_back(Account("CALLER " + std::to_string(i), i));
    accounts.push_back(Account(kName, kBalance));
    StoreAccounts(board, accounts);
    ASSERT_TRUE(boardfiles::WriteHostFile(board::DoorLogFile(board.root), ""));

    e2e::DoorSession door;
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes, 999);
    setup.line = GetParam().kind;
    e2e::StartDoor(board, setup, door);
    e2e::ReadUntil(door, toMenu.until);
    // An accepted deposit, which must stay.
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5\r");
    ASSERT_TRUE(e2e::ReadUntil(door, "Enter Option: ").find(" has 45 minutes saved") !=
                std::string::npos);
    for (const Step& step : c.steps) {
      e2e::Type(door, step.typed);
      const std::string shown = e2e::ReadUntil(door, step.until);
      ASSERT_NE(shown.find(step.until), std::string::npos) << shown;
    }
    e2e::DropCarrier(door);
    EXPECT_EQ(e2e::WaitForExit(door), 0);

    const AccountFile file = ReadAccountFile(board);
    ASSERT_EQ(file.accounts.size(), accounts.size());
    for (std::size_t i = 0; i + 1 < accounts.size(); ++i) {
      EXPECT_EQ(file.accounts[i].balance, accounts[i].balance);
    }
    EXPECT_EQ(BalanceOf(file, kName), kBalance + 5);
    EXPECT_EQ(e2e::ExtraSeconds(board), -300);
    std::vector<std::string> expected = {
        std::string("        ") + kName + " began VORTAN with 60 minutes left at 12:00:00",
        "        .   40 minutes stored on database", "        .   Deposit Requested",
        "        .   Deposited 5 minutes"};
    for (const std::string& line : c.logged) expected.push_back("        .   " + line);
    EXPECT_EQ(e2e::LogLines(board), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, DroppedLine,
                         ::testing::Values(CallerLine{e2e::LineKind::kSocket}, CallerLine{e2e::LineKind::kPty}),
                         [](const ::testing::TestParamInfo<CallerLine>& info) {
                           return std::string(e2e::LineName(info.param.kind));
                         });

}  // namespace
}  // namespace faults
