#include "platform/files/claim_in_force.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "platform/dos_codes.h"
#include "platform/environment.h"
#include "platform/files/file_table.h"
#include "platform/files/share_locks.h"

namespace platform::internal {
namespace {

std::optional<bool> Asked;  // VORTAN_CHECK_LOCKS, read at the first check

constexpr uint8_t kAllMarkers = kMarkRead | kMarkWrite | kMarkDenyRead | kMarkDenyWrite;

bool CheckAsked() {
  if (!Asked) Asked = GetEnv("VORTAN_CHECK_LOCKS") == "1";
  return *Asked;
}

// How many times a conflict seen is looked at again while other claims
// keep the guard; each wait for the guard lasts up to a tenth of a second.
constexpr int kGuardRounds = 20;

// True when another description holds markers that the handle's sharing
// refuses. Another node's claim places its markers for a moment before it
// looks and takes them away again when it is refused; such a claim is made
// under the guard, so a conflict seen is asked once more under the guard
// before it counts. Where other claims keep the guard longer (many nodes
// trying the file at once over a slow network), the markers are looked at
// again: a claim in flight takes its markers away, a holder keeps them.
bool AnotherHoldsItToo(const OpenHandle& entry, uint8_t markers) {
  for (int round = 0; round < kGuardRounds; ++round) {
    uint8_t others = 0;
    ShareResult look = HeldMarkers(entry.fd, kAllMarkers, others);
    if (look.outcome == ShareOutcome::kGranted && !ShareConflict(others, markers)) return false;
    if (!entry.fdWritable) return true;
    const ShareResult guard = TakeGuard(entry.fd);
    if (guard.outcome == ShareOutcome::kRefused) continue;
    if (guard.outcome != ShareOutcome::kGranted) return true;
    look = HeldMarkers(entry.fd, kAllMarkers, others);
    DropGuard(entry.fd);
    return look.outcome != ShareOutcome::kGranted || ShareConflict(others, markers);
  }
  return true;
}

}  // namespace

uint16_t ClaimStillInForce(const OpenHandle& entry) {
  const uint8_t markers = entry.markers & kAllMarkers;
  if (markers == 0 || entry.fd < 0 || !CheckAsked()) return 0;
  const int second = OpenAnotherDescription(entry.fd);
  if (second < 0) return Failed(kWriteFault);
  uint8_t seen = 0;
  const ShareResult ours = HeldMarkers(second, markers, seen);
  close(second);
  if (ours.outcome != ShareOutcome::kGranted || seen != markers) return Failed(kWriteFault);
  if (!AnotherHoldsItToo(entry, markers)) return 0;
  return Failed(kWriteFault);
}

void ResetClaimCheck() { Asked.reset(); }

}  // namespace platform::internal
