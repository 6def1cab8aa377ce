// The kept turn: one descriptor at most, for the process's one open that
// waits.
#include "platform/files/open_turns.h"

#include <unistd.h>

#include "platform/files/open_mode.h"
#include "platform/files/share_locks.h"
#include "platform/wait.h"

namespace platform {
namespace internal {
namespace {

TurnWait Wait = TurnWait::kNone;

struct KeptTurn {
  int fd = -1;  // the description that holds the turn marker; -1 for none
  dev_t device = 0;
  ino_t inode = 0;
};
KeptTurn Kept;

void DropTurn() {
  if (Kept.fd >= 0) close(Kept.fd);  // its turn marker goes with it
  Kept = KeptTurn{};
}

bool IsKeptOn(const struct stat& st) {
  return Kept.fd >= 0 && Kept.device == st.st_dev && Kept.inode == st.st_ino;
}

}  // namespace

TurnClaim TurnClaimFor(uint8_t mode) {
  if (Wait == TurnWait::kNone) return {};
  if (ModeWrites(mode)) return {true, false};
  return {false, Wait == TurnWait::kJustBegun};
}

bool KeepTurn(int fd, const struct stat& st) {
  if (IsKeptOn(st)) return false;
  DropTurn();
  if (PlaceMarkers(fd, kMarkTurn).outcome != ShareOutcome::kGranted) return false;
  Kept = KeptTurn{fd, st.st_dev, st.st_ino};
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

}  // namespace platform
