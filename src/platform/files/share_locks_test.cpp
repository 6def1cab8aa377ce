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

// A claim that gives way is refused by another description's turn, and
// only then; one that does not, and every look at the four sharing
// markers, takes no notice of the turn beside them.
TEST_F(ShareLocks, OnlyAClaimThatGivesWayMeetsTheTurn) {
  const int writer = Describe();
  const int reader = Describe();
  constexpr uint8_t kLookup = kMarkRead | kMarkDenyWrite;
  ASSERT_EQ(internal::ClaimShare(reader, true, kLookup, "", true).outcome, ShareOutcome::kGranted);
  internal::RemoveMarkers(reader, kLookup);
  ASSERT_EQ(internal::PlaceMarkers(writer, internal::kMarkTurn).outcome, ShareOutcome::kGranted);
  uint8_t found = 0xFF;
  ASSERT_EQ(internal::HeldMarkers(reader, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(internal::ClaimShare(reader, true, kLookup, "", true).outcome, ShareOutcome::kRefused);
  ASSERT_EQ(internal::HeldMarkers(writer, kAllMarkers, found).outcome, ShareOutcome::kGranted);
  EXPECT_EQ(found, 0) << "a refused claim leaves no marker of its own";
  EXPECT_EQ(internal::ClaimShare(reader, true, kLookup, "", false).outcome, ShareOutcome::kGranted);
  internal::RemoveMarkers(writer, internal::kMarkTurn);
  EXPECT_EQ(internal::ClaimShare(Describe(), true, kLookup, "", true).outcome,
            ShareOutcome::kGranted);
}

}  // namespace
}  // namespace platform
