// DOS sharing modes between processes, kept with open file description
// (OFD) locks on the file itself.
//
// Far beyond any DOS offset, at 2^62, byte 0 is the guard and bytes 1 to 4
// are markers: each handle's own open file description holds a read lock on
// the markers of what it does (reads, writes) and what it denies (reading,
// writing). The bytes after them are the turns of openers that wait, in
// the order they came: turn n is byte 5 + n, held by a description the
// waiting opener keeps (open_turns.h). Another description holds a marker
// or a turn when a test write lock on that byte meets a lock; one test over
// neighbouring bytes asks for all of them at once, and neighbouring markers
// are placed and taken away with one call. Locks of a description go when
// its last descriptor closes or its process dies, so nothing is left
// behind.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::internal {

// What an open does and denies, one marker each.
constexpr uint8_t kMarkRead = 1;       // open for reading
constexpr uint8_t kMarkWrite = 2;      // open for writing
constexpr uint8_t kMarkDenyRead = 4;   // denies reading to others
constexpr uint8_t kMarkDenyWrite = 8;  // denies writing to others
constexpr uint8_t kMarkOpen = kMarkRead | kMarkWrite;  // held by every open
constexpr uint8_t kEveryMarker = kMarkRead | kMarkWrite | kMarkDenyRead | kMarkDenyWrite;

// The turns, numbered from 0: far more than openers will ever wait at once,
// as each comes after the highest turn held.
constexpr int64_t kTurnCount = int64_t{1} << 40;

// The turns first to last; none when first > last.
struct TurnRange {
  int64_t first = 1;
  int64_t last = 0;
};
constexpr TurnRange kNoTurns{1, 0};
constexpr TurnRange kEveryTurn{0, kTurnCount - 1};

// The markers of a valid DOS open mode (open_mode.h). A compatibility open
// counts as deny-write when it only reads and as deny-all when it writes.
uint8_t MarkersForMode(uint8_t mode);

// True when an open with the markers `wanted` may not join opens that hold
// the markers `held`.
bool ShareConflict(uint8_t held, uint8_t wanted);

enum class ShareOutcome {
  kGranted,  // done
  kRefused,  // another open's markers, or a foreign program's lock, refuse it
  kNoLocks,  // the file system cannot hold the locks (EINVAL, ENOLCK, EOPNOTSUPP)
  kFailed,   // another host error
};

struct ShareResult {
  ShareOutcome outcome = ShareOutcome::kGranted;
  int error = 0;  // the errno of kFailed and kNoLocks
};

// Places `wanted` on `fd`, then checks them against the markers other
// descriptions hold; on a conflict, or a failure, takes them away again and
// gives kRefused (or the failure). The markers always go down before the
// look, so that of two claims that race at least one sees the other (both
// may then be refused, and retry). A writable `fd` also makes its claim
// under the guard, so that claims of writable descriptors follow one
// another and never refuse each other both; a read-only descriptor cannot
// take the guard. Another description's turn among `giveWayTo` refuses it
// too: where those turns begin at the first, the one look over the markers
// takes them in, at no further lock call when nothing is held.
// `name` is the file's last component, for the test triggers.
ShareResult ClaimShare(int fd, bool writable, uint8_t wanted, std::string_view name = {},
                       TurnRange giveWayTo = kNoTurns);

// The guard, which makes check-and-claim one step across processes. Needs a
// writable descriptor. Another process holds it for a few calls only, so
// it is waited for, but briefly: one that keeps it longer (stopped, or in a
// debugger) makes it kRefused, as the file held open would, and so does a
// foreign program's lock over it or a signal that arrives meanwhile.
ShareResult TakeGuard(int fd);
void DropGuard(int fd);

// Which of the markers `which` other open file descriptions hold.
ShareResult HeldMarkers(int fd, uint8_t which, uint8_t& held);

// Places or takes away markers of `fd`'s own description.
ShareResult PlaceMarkers(int fd, uint8_t markers);
void RemoveMarkers(int fd, uint8_t markers);

// Places turn `turn` on `fd`'s own description; it goes with the
// description (or the process).
ShareResult PlaceTurn(int fd, int64_t turn);

// The highest turn other descriptions hold, -1 for none: one lock call when
// none is held, about twice the logarithm of the turns held otherwise.
ShareResult HighestTurn(int fd, int64_t& highest);

// What an open that would hold `wanted` meets besides its own description's
// locks, looked at without claiming anything: whether another description
// holds the guard (a claim under way) or markers that refuse it, and the
// first of the turns `ahead` held, -1 for none. One lock call when nothing
// is held and the turns begin at the first; a few more otherwise.
struct Holds {
  bool refuse = false;
  int64_t firstTurn = -1;
};
ShareResult LookAtHolds(int fd, uint8_t wanted, TurnRange ahead, Holds& holds);

// A DOS region lock (5Ch) of `fd`'s description: exclusive where the
// descriptor is writable, shared otherwise. kRefused when another
// description's lock meets it.
ShareResult LockBytes(int fd, bool writable, uint32_t offset, uint32_t length);
ShareResult UnlockBytes(int fd, uint32_t offset, uint32_t length);

}  // namespace platform::internal
