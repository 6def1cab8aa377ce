// The markers other descriptions hold, as the range probes find them, and
// the markers a description places and takes away.
#include "platform/files/share_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/files_test_fixture.h"

namespace platform {
namespace {

using internal::kMarkDenyRead;
using internal::kMarkDenyWrite;
using internal::kMarkRead;
using internal::kMarkWrite;
using internal::ShareOutcome;

constexpr off_t kGuard = off_t{1} << 62;
constexpr uint8_t kAllMarkers = kMarkRead | kMarkWrite | kMarkDenyRead | kMarkDenyWrite;

class ShareLocks : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    if (HasFatalFailure()) return;
    Write("SHARED.DAT", "x");
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
    TempDrive::TearDown();
  }

  // A description of its own on the file, as another node's open is.
  int Describe() {
    const int fd = open(Path("SHARED.DAT").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }

  std::vector<int> fds_;
};

// A lock of a program that knows nothing of the markers.
void ForeignLock(int fd, short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
}

// Every set of markers, held by other descriptions in every way they can
// be split between two of them,
// is found whole, and only the markers asked for are told.
TEST_F(ShareLocks, HeldMarkersFindsEverySplitOfTheMarkers) {
  const int asker = Describe();
  for (unsigned held = 0; held <= kAllMarkers; ++held) {
    for (unsigned first = held;; first = (first - 1) & held) {
      const int one = Describe();
      const int two = Describe();
      ASSERT_EQ(internal::PlaceMarkers(one, static_cast<uint8_t>(first)).outcome,
                ShareOutcome::kGranted);
      ASSERT_EQ(internal::PlaceMarkers(two, static_cast<uint8_t>(held & ~first)).outcome,
                ShareOutcome::kGranted);
      for (unsigned which = 0; which <= kAllMarkers; ++which) {
        uint8_t found = 0xFF;
        ASSERT_EQ(internal::HeldMarkers(asker, static_cast<uint8_t>(which), found).outcome,
                  ShareOutcome::kGranted);
        EXPECT_EQ(found, held & which) << "held " << held << " split " << first << ", asked "
                                       << which;
      }
      close(one);
      close(two);
      fds_.resize(fds_.size() - 2);
      if (first == 0) break;
    }
  }
}

// A description's own markers never count, and taking some of them away
// leaves the others in place.
TEST_F(ShareLocks, RemoveMarkersTakesAwayOnlyThoseNamed) {
  const int own = Describe();
  const int other = Describe();
  ASSERT_EQ(internal::PlaceMarkers(own, kAllMarkers).outcome, ShareOutcome::kGranted);
  uint8_t found = 0xFF;
  ASSERT_EQ(internal::HeldMarkers(own, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, 0);
  internal::RemoveMarkers(own, kMarkWrite | kMarkDenyRead);
  ASSERT_EQ(internal::HeldMarkers(other, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, kMarkRead | kMarkDenyWrite);
}

// Locks that are no markers: each marker under them counts as held, as a
// lock of a foreign program over the markers refuses every open.
TEST_F(ShareLocks, ForeignLocksCountAsTheMarkersTheyCover) {
  struct Case {
    const char* what;
    short type;
    off_t start;
    off_t length;  // 0: to the end of any file
    uint8_t held;
  };
  const Case kCases[] = {
      {"a write lock of the whole file", F_WRLCK, 0, 0, kAllMarkers},
      {"a read lock from the guard on", F_RDLCK, kGuard, 0, kAllMarkers},
      {"a lock of the guard alone", F_WRLCK, kGuard, 1, 0},
      {"a lock of the two middle markers", F_RDLCK, kGuard + 2, 2, kMarkWrite | kMarkDenyRead},
      {"a lock from the last marker on", F_WRLCK, kGuard + 4, 0, kMarkDenyWrite},
      {"a lock of DOS bytes", F_WRLCK, 0, 4096, 0},
  };
  const int asker = Describe();
  for (const Case& c : kCases) {
    const int holder = Describe();
    ForeignLock(holder, c.type, c.start, c.length);
    uint8_t found = 0xFF;
    ASSERT_EQ(internal::HeldMarkers(asker, kAllMarkers, found).outcome, ShareOutcome::kGranted);
    EXPECT_EQ(found, c.held) << c.what;
    close(holder);
    fds_.pop_back();
  }
}

// A claim is refused by another description's turn among those it gives
// way to, and only then; its own turn never counts, and every look at the
// four sharing markers takes no notice of the turns after them.
TEST_F(ShareLocks, AClaimMeetsOnlyTheTurnsItGivesWayTo) {
  using internal::TurnRange;
  const int writer = Describe();
  const int asker = Describe();
  constexpr uint8_t kLookup = kMarkRead | kMarkDenyWrite;
  ASSERT_EQ(internal::PlaceTurn(writer, 3).outcome, ShareOutcome::kGranted);
  ASSERT_EQ(internal::PlaceTurn(asker, 9).outcome, ShareOutcome::kGranted);
  uint8_t found = 0xFF;
  ASSERT_EQ(internal::HeldMarkers(asker, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, 0);
  struct Case {
    const char* what;
    TurnRange giveWayTo;
    ShareOutcome outcome;
  };
  const Case kCases[] = {
      {"every turn", internal::kEveryTurn, ShareOutcome::kRefused},
      {"no turn", internal::kNoTurns, ShareOutcome::kGranted},
      {"the turns before the one held", {0, 2}, ShareOutcome::kGranted},
      {"the turns up to the one held", {0, 3}, ShareOutcome::kRefused},
      {"that turn alone", {3, 3}, ShareOutcome::kRefused},
      {"the turns after it, its own among them", {4, 20}, ShareOutcome::kGranted},
      {"the turns from it on", {2, internal::kTurnCount - 1}, ShareOutcome::kRefused},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(internal::ClaimShare(asker, true, kLookup, "", c.giveWayTo).outcome, c.outcome)
        << c.what;
    internal::RemoveMarkers(asker, kLookup);
  }
  EXPECT_EQ(internal::ClaimShare(asker, true, kLookup, "", internal::kEveryTurn).outcome,
            ShareOutcome::kRefused);
  ASSERT_EQ(internal::HeldMarkers(writer, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, 0) << "a refused claim leaves no marker of its own";
  close(writer);
  fds_.erase(fds_.begin());
  EXPECT_EQ(internal::ClaimShare(asker, true, kLookup, "", internal::kEveryTurn).outcome,
            ShareOutcome::kGranted)
      << "a turn goes with its description";
}

// The highest turn other descriptions hold, however the turns held lie, and
// the first of those a writer gives way to, with what would refuse it.
TEST_F(ShareLocks, TheHighestAndTheFirstTurnHeldAreFound) {
  struct Case {
    const char* what;
    std::vector<int64_t> turns;  // one description each
    int64_t highest;
    int64_t firstOfTheFirstTen;
  };
  const int64_t kLast = internal::kTurnCount - 1;
  const Case kCases[] = {
      {"none", {}, -1, -1},
      {"the first", {0}, 0, 0},
      {"one further on", {5}, 5, 5},
      {"a row", {0, 1, 2, 3}, 3, 0},
      {"a row, taken from its end", {3, 2, 1, 0}, 3, 0},
      {"gaps", {7, 1000, 3, 999}, 1000, 3},
      {"far apart", {2, 1'000'000'007}, 1'000'000'007, 2},
      {"the last", {kLast}, kLast, -1},
      {"the first and the last", {kLast, 0}, kLast, 0},
  };
  const int asker = Describe();
  for (const Case& c : kCases) {
    std::vector<int> holders;
    for (const int64_t turn : c.turns) {
      holders.push_back(Describe());
      ASSERT_EQ(internal::PlaceTurn(holders.back(), turn).outcome, ShareOutcome::kGranted);
    }
    int64_t highest = -2;
    ASSERT_EQ(internal::HighestTurn(asker, highest).outcome, ShareOutcome::kGranted);
    EXPECT_EQ(highest, c.highest) << c.what;
    internal::Holds holds;
    ASSERT_EQ(internal::LookAtHolds(asker, kMarkWrite, {0, 9}, holds).outcome,
              ShareOutcome::kGranted);
    EXPECT_EQ(holds.firstTurn, c.firstOfTheFirstTen) << c.what;
    EXPECT_FALSE(holds.refuse) << c.what;
    for (const int fd : holders) close(fd);
    fds_.resize(fds_.size() - holders.size());
  }
}

// What refuses the open a writer waits to make, as its look tells it: the
// markers of another hold that conflict, a claim under way (the guard),
// never its own locks nor a hold it shares.
TEST_F(ShareLocks, TheLookAtHoldsTellsWhatWouldRefuseTheOpen) {
  const int waiter = Describe();
  ASSERT_EQ(internal::PlaceTurn(waiter, 4).outcome, ShareOutcome::kGranted);
  ASSERT_EQ(internal::PlaceMarkers(waiter, kAllMarkers).outcome, ShareOutcome::kGranted);
  internal::Holds holds;
  constexpr uint8_t kReader = kMarkRead;
  ASSERT_EQ(internal::LookAtHolds(waiter, kReader, {0, 3}, holds).outcome, ShareOutcome::kGranted);
  EXPECT_FALSE(holds.refuse);
  EXPECT_EQ(holds.firstTurn, -1);
  internal::RemoveMarkers(waiter, kAllMarkers);
  const int other = Describe();
  ASSERT_EQ(internal::PlaceMarkers(other, kMarkRead).outcome, ShareOutcome::kGranted);
  ASSERT_EQ(internal::LookAtHolds(waiter, kReader, {0, 3}, holds).outcome, ShareOutcome::kGranted);
  EXPECT_FALSE(holds.refuse) << "readers share";
  ASSERT_EQ(internal::LookAtHolds(waiter, kAllMarkers, {0, 3}, holds).outcome,
            ShareOutcome::kGranted);
  EXPECT_TRUE(holds.refuse) << "a writer that denies all meets the reader";
  internal::RemoveMarkers(other, kMarkRead);
  ASSERT_EQ(internal::TakeGuard(other).outcome, ShareOutcome::kGranted);
  ASSERT_EQ(internal::LookAtHolds(waiter, kReader, {0, 3}, holds).outcome, ShareOutcome::kGranted);
  EXPECT_TRUE(holds.refuse) << "a claim under way";
  internal::DropGuard(other);
}

}  // namespace
}  // namespace platform
