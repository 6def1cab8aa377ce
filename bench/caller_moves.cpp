// The caller's side of a move: keys typed, prompts waited for.
#include "caller_moves.h"

#include "bench_support.h"

namespace bench {

namespace {

constexpr std::string_view kBusy = "The bank is busy";

}  // namespace

int MoveMinutes(Door& door, std::string_view key, std::string_view amount) {
  Type(door, key);
  const int seen = WaitFor(door, {"(ENTER = ", "Enter Option: "}, 60);
  if (seen != 0) return -1;  // the limit came out as 0: no question
  const std::size_t from = door.taken;
  Type(door, amount);
  if (!WaitFor(door, "Enter Option: ", 60)) return -1;
  return Received(door, from, door.taken).find(kBusy) == std::string::npos ? 1 : 0;
}

void MoveUntil(Door& door, double until, MovesTally& tally) {
  struct Step {
    std::string_view key;
    std::string_view amount;
    int minutes;  // what the move adds to the account
  };
  constexpr Step kCycle[] = {{"1", "2\r", 2}, {"2", "1\r", -1}, {"1", "1\r", 1}, {"2", "2\r", -2}};
  while (Now() < until) {
    for (const Step& step : kCycle) {
      const double start = Now();
      const int made = MoveMinutes(door, step.key, step.amount);
      tally.latencies.push_back(Now() - start);
      if (made < 0) {
        tally.failure = "a move went wrong";
        return;
      }
      tally.moves += made;
      tally.net += made * step.minutes;
      tally.refused += 1 - made;
    }
  }
  tally.finishedAt = Now();
  Type(door, "Q");
  if (!WaitFor(door, "One second please...\r\n", 60)) tally.failure = "no goodbye";
}

}  // namespace bench
