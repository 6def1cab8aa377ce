// Output to a remote caller on a socketpair: characters per second from the
// caller's key to the last byte of what it brings, for the main menu (ENTER
// at the menu shows it again) and for the sysop's listing of 1,000
// accounts (L, answering every "More? " at once), beside the character
// rate of a 115,200 bps line. Medians of many runs.
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kMenuRuns = 101;
constexpr int kListingRuns = 7;
constexpr int kAccounts = 1000;
constexpr double kLineRate = 11520;  // 115,200 bps, 10 bits a character

// Pads the number with zeros to four digits: 7 gives "CALLER 0007" and 1000 gives "CALLER 1000".
// `i` must stay at or below 9999, since with five digits the unsigned 4 - digits.size() wraps to a
// huge length and the string constructor throws.
std::string AccountName(int i) {
  std::string digits = std::to_string(i);
  return "CALLER " + std::string(4 - digits.size(), '0') + digits;
}

int Occurrences(const std::string& text, std::string_view what) {
  int count = 0;
  // The search resumes one character after each match, so overlapping matches would count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Sets the median rate against the line's: the target is met from 115,200 chars/s, a ratio of 10.
// `bytes` only labels the row and takes no part in the rate.
void Report(const std::string& what, const std::vector<double>& rates, std::size_t bytes) {
  const double rate = bench::Median(rates);
  const double ratio = rate / kLineRate;
  bench::PrintRow({what + " (" + bench::Number(static_cast<double>(bytes)) + " chars)",
                   bench::Number(rate) + " chars/s", "115,200 bps line 11,520 chars/s",
                   bench::Number(ratio, 1) + " x", ">= 10 x", bench::Verdict(ratio >= 10)});
}

}  // namespace

int main() {
  bench::Board board = bench::MakeBoard("vortanoutput");
  std::vector<std::string> names;
  for (int i = 1; i <= kAccounts; ++i) names.push_back(AccountName(i));
  bench::WriteAccounts(board, names, 45);
  bench::AddNode(board, 1, bench::RemoteCaller("Sysop", 1));
  bench::Door door = bench::StartDoor(board, 1, {"/LOG=C:\\VORTAN.LOG"});
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");

  std::vector<double> menuRates;
  std::size_t menuBytes = 0;
  for (int run = 0; run < kMenuRuns; ++run) {
    // Marking the count before the key goes out makes the later difference this menu's bytes
    // alone.
    const std::size_t from = door.taken;
    const double start = bench::Now();
    bench::Type(door, "\r");
    if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("the menu did not come again");
    menuBytes = door.taken - from;
    // The clock stops at the last byte's time, not at a fresh Now(), so work done here afterwards
    // does not lower the rate.
    menuRates.push_back(static_cast<double>(menuBytes) / (door.lastByteAt - start));
  }

  std::vector<double> listingRates;
  std::size_t listingBytes = 0;
  for (int run = 0; run < kListingRuns; ++run) {
    const std::size_t from = door.taken;
    const double start = bench::Now();
    bench::Type(door, "L");
    for (;;) {
      // The result tells which text came: 0 asks for another page, 1 ends the listing, below 0 is
      // a failure.
      const int seen = bench::WaitFor(door, {"More? ", "End of list - press a key to continue..."}, 60);
      if (seen < 0) bench::Fail("the listing stopped");
      if (seen == 1) break;
      bench::Type(door, "Y");
    }
    // Taken before the closing key is typed, so the menu that follows is not counted as listing.
    listingBytes = door.taken - from;
    listingRates.push_back(static_cast<double>(listingBytes) / (door.lastByteAt - start));
    // Counting a text expected once per account shows that the rate belongs to a complete listing;
    // the search runs after the rate is stored and costs it nothing.
    const int lines = Occurrences(bench::Received(door, from, door.taken), "minutes - Last updated ");
    if (lines != kAccounts) bench::Fail("the listing showed " + std::to_string(lines) + " accounts");
    // Leaves the end prompt and waits for the menu, so that the next run's L is typed at the menu
    // and its count starts behind the menu's bytes.
    bench::Type(door, " ");
    if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu after the listing");
  }

  bench::Type(door, "Q");
  if (!bench::WaitFor(door, "One second please...\r\n", 30)) bench::Fail("no goodbye");
  if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");

  Report("main menu to the remote caller, ENTER to prompt", menuRates, menuBytes);
  Report("sysop listing of 1,000 accounts, L to the last line", listingRates, listingBytes);
  bench::PrintNote("caller output: AF_UNIX socketpair as COM1; medians of " +
                   std::to_string(kMenuRuns) + " menus and " + std::to_string(kListingRuns) +
                   " listings; the listing's More? questions are answered at once");
  // The board's files go only after the door using them has finished.
  bench::RemoveBoard(board);
  return 0;
}
