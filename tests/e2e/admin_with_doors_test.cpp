// The admin program at work on the bank that eight doors are moving
// minutes in at the same moment, adding to the doors' own accounts and
// replacing the whole bank now and then (an import and a purge of two
// accounts of its own are each written as a new bank renamed onto the
// old): every move a door accepted and every addition the admin program
// made is in the balance, the log lists each of them, every record is
// whole, and every listing the admin program made meanwhile holds every
// account.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <iterator>
#include <vector>

#include "account_file_bytes.h"
#include "admin_process.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"

namespace e2e {
namespace {

constexpr int kDoors = 8;
constexpr int kRounds = 12;
constexpr int kStartBalance = 100;
constexpr int kLeastAdditions = 3 * kDoors;
// A pause between the admin program's runs, so that the doors meet it at
// the file now and then rather than at every move.
constexpr auto kBetweenRuns = std::chrono::milliseconds(20);

std::string CallerName(int i) { return "CALLER " + std::to_string(i + 1); }

bool Refused(const std::string& text) {
  return text.find("nothing was changed") != std::string::npos ||
         text.find("differ by") != std::string::npos;
}

// What the admin program runs while the doors move minutes, round and
// round: additions to the doors' accounts, readings of the whole bank, and
// two accounts of its own, long unused, that it imports and purges, so
// that their free slots are made and reused under the doors' feet and the
// bank is replaced whole each time.
enum AdminStep { kAdd, kList, kCheck, kImportSpare, kPurgeSpare };
constexpr AdminStep kCycle[] = {kAdd, kList, kAdd, kImportSpare, kAdd, kCheck, kAdd, kPurgeSpare};
constexpr const char* kSpares[] = {"SPARE", "SPARE TWO"};

// What the admin program did while the doors ran.
struct AdminRuns {
  std::map<std::string, int> added;   // minutes added, by caller name
  int made = 0;                       // additions made
  int busy = 0;                       // runs that found the bank busy (nothing changed)
  int replaced = 0;                   // imports and purges of the spares, each a new bank
  bool spareIn = false;               // the spares are accounts now
  bool spareMade = false;             // they were made at least once
  std::vector<std::string> troubles;  // runs that ended otherwise
};

// The listing holds every caller's account, each row whole.
bool ListingWhole(const std::string& csv) {
  int callers = 0;
  const std::regex row("(CALLER [0-9]|SPARE|SPARE TWO),[0-9]+,[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\\.[0-9]{2}");
  std::istringstream lines(csv);
  std::string line;
  if (!std::getline(lines, line) || line != "name,balance,last_change") return false;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, row)) return false;
    if (line.rfind("CALLER ", 0) == 0) ++callers;
  }
  return callers == kDoors;
}

void RunWhileDoorsMove(const std::string& root, const std::atomic<bool>& doorsDone,
                       AdminRuns& runs) {
  const std::vector<std::string> bank = {"--bank", board::DoorDirectory(root), "--log",
                                         board::DoorLogFile(root)};
  const std::string outFile = root + "/admin-output";
  const std::string errFile = root + "/admin-errors";
  const std::string spareFile = root + "/spare.csv";
  std::string spares = "name,balance,last_change\n";
  for (const char* spare : kSpares) spares += std::string(spare) + ",0,2020-01-01 00:00:00\n";
  boardfiles::WriteHostFile(spareFile, spares);
  for (int run = 0; !doorsDone.load() || runs.made < kLeastAdditions; ++run) {
    if (run > 0) std::this_thread::sleep_for(kBetweenRuns);
    const AdminStep step = kCycle[run % std::size(kCycle)];
    const std::string name = CallerName(runs.made % kDoors);
    const int minutes = 1 + runs.made % 4;
    std::vector<std::string> args = bank;
    int refusedCode = -1;  // the refusal this run expects as things stand, if any
    switch (step) {
      case kAdd:
        args.insert(args.end(), {"add", name, "+" + std::to_string(minutes)});
        break;
      case kList:
        args.insert(args.end(), {"list", "--format", "csv"});
        break;
      case kCheck:
        args.push_back("check");
        break;
      case kImportSpare:
        args.insert(args.end(), {"import", spareFile});
        if (runs.spareIn) refusedCode = 1;
        break;
      case kPurgeSpare:
        args.insert(args.end(), {"purge", "--unused-days", "365"});
        break;
    }
    const int code = RunAdmin(args, outFile, errFile);
    const bool fine = code == 3 || (refusedCode >= 0 ? code == refusedCode : code == 0);
    if (code == 3) ++runs.busy;
    if (code == 0 && step == kAdd) runs.added[name] += minutes, ++runs.made;
    if (code == 0 && step == kImportSpare) runs.spareIn = runs.spareMade = true;
    if (code == 0 && step == kPurgeSpare && runs.spareIn) ++runs.replaced;
    if (code == 0 && step == kImportSpare) ++runs.replaced;
    if (code == 0 && step == kPurgeSpare) runs.spareIn = false;
    if (fine && !(code == 0 && step == kList && !ListingWhole(boardfiles::ReadHostFile(outFile)))) {
      continue;
    }
    runs.troubles.push_back(args[4] + " gave " + std::to_string(code) + ": " +
                            boardfiles::ReadHostFile(outFile) +
                            boardfiles::ReadHostFile(errFile));
    if (runs.troubles.size() > 5) return;
  }
}

TEST(AdminWithDoors, EightDoorsMovingWhileTheAdminProgramWorksKeepEveryMinute) {
  TestBoard board = MakeBoard(kDoors);
  board.clock = ClockAt(board.root, 12, 0, 0);
  // The accounts, made by the admin program before the calls.
  std::string csv = "name,balance,last_change\n";
  for (int i = 0; i < kDoors; ++i) csv += CallerName(i) + "," + std::to_string(kStartBalance) + ",\n";
  ASSERT_TRUE(boardfiles::WriteHostFile(board.root + "/start.csv", csv));
  ASSERT_EQ(RunAdmin({"--bank", board::DoorDirectory(board.root), "import",
                      board.root + "/start.csv"},
                     "/dev/null", board.root + "/admin-errors"),
            0)
      << boardfiles::ReadHostFile(board.root + "/admin-errors");

  std::vector<DoorSession> doors(kDoors);
  for (int i = 0; i < kDoors; ++i) {
    DoorSetup setup;
    setup.node = i + 1;
    setup.caller = RemoteCaller(board, CallerName(i), 600);
    setup.switches = "/M=100000";
    StartDoor(board, setup, doors[i]);
  }
  for (DoorSession& door : doors) {
    const std::string greeting = ReadUntil(door, "Enter Option: ");
    ASSERT_NE(greeting.find(" has " + std::to_string(kStartBalance) + " minutes saved"),
              std::string::npos)
        << greeting;
  }

  std::atomic<bool> doorsDone{false};
  AdminRuns runs;
  std::thread admin(RunWhileDoorsMove, board.root, std::cref(doorsDone), std::ref(runs));

  int moved[kDoors] = {};  // each door's accepted moves, net
  int shown[kDoors] = {};  // the balance each door holds for its call
  int acceptedDeposits = 0, acceptedWithdrawals = 0;
  for (int i = 0; i < kDoors; ++i) shown[i] = kStartBalance;
  for (int round = 0; round < kRounds; ++round) {
    const bool deposit = round % 2 == 0;
    const int amount = 1 + round % 5;
    for (DoorSession& door : doors) Type(door, deposit ? "1" : "2");
    for (DoorSession& door : doors) {
      const std::string asked = ReadUntil(door, ") : ");
      ASSERT_NE(asked.find("ENTER = "), std::string::npos) << asked;
    }
    for (DoorSession& door : doors) Type(door, std::to_string(amount) + "\r");
    for (int i = 0; i < kDoors; ++i) {
      const std::string text = ReadUntil(doors[i], "Enter Option: ");
      ASSERT_NE(text.find("Enter Option: "), std::string::npos) << text;
      if (Refused(text)) continue;
      moved[i] += deposit ? amount : -amount;
      shown[i] += deposit ? amount : -amount;
      (deposit ? acceptedDeposits : acceptedWithdrawals) += 1;
    }
  }
  for (DoorSession& door : doors) ASSERT_FALSE(door.exited);
  doorsDone.store(true);
  admin.join();
  for (DoorSession& door : doors) Type(door, "Q");
  for (DoorSession& door : doors) EXPECT_EQ(WaitForExit(door), 0);

  EXPECT_TRUE(runs.troubles.empty()) << runs.troubles.front();
  EXPECT_GE(runs.made, kLeastAdditions);
  EXPECT_GE(runs.replaced, 2) << "the bank was never replaced while the doors moved";

  // Every record whole, one for each caller, holding what was moved and
  // added, and two more for the spares (or the free slots they left).
  const std::string bytes = boardfiles::ReadHostFile(board::AccountFile(board.root));
  EXPECT_EQ(bytes.size(), (kDoors + (runs.spareMade ? 2 : 0)) * kAccountRecordSize);
  std::map<std::string, int> stored;
  for (const AccountFileRecord& account : ParseAccounts(bytes)) stored[account.name] = account.balance;
  std::map<std::string, int> expected;
  for (int i = 0; i < kDoors; ++i) {
    const std::string name = CallerName(i);
    const auto added = runs.added.find(name);
    expected[name] = kStartBalance + moved[i] + (added == runs.added.end() ? 0 : added->second);
  }
  for (const char* spare : kSpares) {
    if (runs.spareMade) expected[(runs.spareIn ? "" : "?") + std::string(spare)] = 0;
  }
  EXPECT_EQ(stored, expected);

  // The log lists each accepted move and each addition, with who made it.
  const std::string start = "        \\.   Admin [^ ]+.* [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}: ";
  const std::regex addition(start + "(CALLER [0-9]) added ([0-9]+) minutes, ([0-9]+) to ([0-9]+)");
  const std::regex spare(start +
                         "SPARE( TWO)? (imported with 0 minutes|purged with 0 minutes, last "
                         "changed 2020-01-01 00:00:00)");
  std::map<std::string, int> logged;
  int loggedDeposits = 0, loggedWithdrawals = 0, loggedAdditions = 0;
  for (const std::string& line : LogLines(board)) {
    std::smatch match;
    if (std::regex_match(line, match, addition)) {
      const int added = std::stoi(match[2]);
      logged[match[1]] += added;
      EXPECT_EQ(std::stoi(match[4]) - std::stoi(match[3]), added) << line;
      ++loggedAdditions;
    } else if (line.find(".   Admin ") != std::string::npos && !std::regex_match(line, spare)) {
      ADD_FAILURE() << "not a whole admin line: " << line;
    }
    if (line.find(".   Deposited ") != std::string::npos) ++loggedDeposits;
    if (line.find(".   Withdrew ") != std::string::npos) ++loggedWithdrawals;
  }
  EXPECT_EQ(logged, runs.added);
  EXPECT_EQ(loggedAdditions, runs.made);
  EXPECT_EQ(loggedDeposits, acceptedDeposits);
  EXPECT_EQ(loggedWithdrawals, acceptedWithdrawals);

  // And the admin program's own check finds nothing wrong.
  EXPECT_EQ(RunAdmin({"--bank", board::DoorDirectory(board.root), "check"},
                     "/dev/null", board.root + "/admin-errors"),
            0);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
