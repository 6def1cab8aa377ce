// The kept turn: one descriptor at most, for the process's one open that
// waits.
#include "platform/files/open_turns.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files/open_mode.h"
#include "platform/files/share_locks.h"
#include "platform/wait.h"

namespace platform {
namespace internal {
namespace {

TurnWait Wait = TurnWait::kNone;

struct KeptTurn {
  int fd = -1;  // the description that holds the turn; -1 for none
  dev_t device = 0;
  ino_t inode = 0;
  int64_t turn = 0;
  uint8_t markers = 0;      // what the open it waits to make would hold
  int64_t passedOver = -1;  // turns up to this one are given way to no longer
};
KeptTurn Kept;

void DropTurn() {
  if (Kept.fd >= 0) close(Kept.fd);  // its turn goes with it
  Kept = KeptTurn{};
}

bool IsKeptOn(const struct stat& st) {
  return Kept.fd >= 0 && Kept.device == st.st_dev && Kept.inode == st.st_ino;
}

// The turns the kept one gives way to.
TurnRange AheadOfKept() { return {Kept.passedOver + 1, Kept.turn - 1}; }

// A forked child did not make its parent's wait: its copy of the kept
// descriptor would keep the parent's turn held after the parent lets it go.
void ForgetInChild() {
  if (Kept.fd >= 0) close(Kept.fd);
  Kept = KeptTurn{};
  Wait = TurnWait::kNone;
}

void ForgetInChildren() {
  static bool registered = false;
  if (!registered) registered = pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
}

}  // namespace

TurnClaim TurnClaimFor(uint8_t mode, const struct stat& st) {
  if (Wait == TurnWait::kNone) return {};
  if (!ModeWrites(mode)) return {false, Wait == TurnWait::kJustBegun ? kEveryTurn : kNoTurns};
  if (IsKeptOn(st)) return {true, AheadOfKept()};
  return {true, Wait == TurnWait::kJustBegun ? kEveryTurn : kNoTurns};
}

bool KeepTurn(int fd, const struct stat& st, uint8_t markers) {
  if (IsKeptOn(st)) return false;
  DropTurn();
  int64_t highest = -1;
  if (HighestTurn(fd, highest).outcome != ShareOutcome::kGranted) return false;
  // Past the last turn (never, short of a foreign lock over them all) the
  // opener shares the last with those that came before it.
  const int64_t turn = std::min(highest + 1, kTurnCount - 1);
  if (PlaceTurn(fd, turn).outcome != ShareOutcome::kGranted) return false;
  ForgetInChildren();
  Kept = KeptTurn{fd, st.st_dev, st.st_ino, turn, markers, -1};
  return true;
}

void EndTurnOn(const struct stat& st) {
  if (IsKeptOn(st)) DropTurn();
}

void ForgetOpenTurns() {
  DropTurn();
  Wait = TurnWait::kNone;
}

}  // namespace internal

void SetTurnWait(TurnWait wait) {
  ServicePoint();
  if (wait == TurnWait::kNone) internal::DropTurn();
  internal::Wait = wait;
}

TurnLook LookAtTurn() {
  ServicePoint();
  using internal::Kept;
  TurnLook look;
  if (Kept.fd < 0) return look;
  look.kept = true;
  internal::Holds holds;
  const internal::ShareResult result =
      internal::LookAtHolds(Kept.fd, Kept.markers, internal::AheadOfKept(), holds);
  if (result.outcome != internal::ShareOutcome::kGranted) {
    look.opens = true;  // the look tells nothing: the open itself will
    return look;
  }
  look.first = holds.firstTurn;
  look.opens = !holds.refuse;
  return look;
}

void PassOverTurns(int64_t turn) {
  using internal::Kept;
  if (Kept.fd >= 0 && turn < Kept.turn) Kept.passedOver = std::max(Kept.passedOver, turn);
}

}  // namespace platform
