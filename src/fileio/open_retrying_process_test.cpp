// The retrying open against a file that another process holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "platform/wait.h"
#include "support/child_process.h"
#include "support/file_holder.h"
#include "support/host_files.h"
#include "support/host_users.h"
#include "support/temp_dir.h"

namespace {

namespace pt = platform::testing;

// Opens `path` as the account file is opened, leaving the handle closed.
uint16_t OpenRecordFile(const std::string& path) {
  const int16_t handle = HandleOpen(path.c_str(), OpenMode);
  if (handle == -1) return LastDosError;
  HandleClose(handle);
  return 0;
}

// Another node, a child process, holds VORTAN.DAT open with the mode the
// test gives.
class HeldFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = Path("VORTAN.DAT");
    Write("VORTAN.DAT", "x");
  }
  void TearDown() override {
    ReleaseFile(holder_);
    TempDirTest::TearDown();
  }
  void Hold(uint8_t mode) {
    holder_ = HoldFile(path_, mode);
    EXPECT_EQ(holder_.openResult, 0) << "the holder could not open " << path_;
  }
  std::string path_;
  FileHolder holder_;
};

TEST_F(HeldFile, BoundedOpenGivesUpAfterTenSecondsOfTheOtherProcessHolding) {
  Hold(17);  // write, deny all
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const uint16_t rc = OpenHandleRetrying(path_, ShareReadDenyWrite, RetryBounded, handle);
  EXPECT_EQ(rc, platform::kAccessDenied);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(LastDosError, platform::kAccessDenied);
  EXPECT_EQ(platform::MonotonicMs() - start, 10000u);
  EXPECT_EQ(OpenMode, 2);
}

TEST_F(HeldFile, OpensOnTheAttemptAfterTheOtherProcessLetsGo) {
  Hold(2);  // the account update: read-write, compatibility
  const uint64_t start = platform::MonotonicMs();
  pt::AtMs(start + 3000, ReleaseFileAction, &holder_);
  int tries = 0;
  int16_t handle = -1;
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
    ++tries;
    handle = HandleOpen(path_.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 2010);  // every 50 us to 100 ms, 125, 175, 275 ms, 0.5 ... 2.5 s busy; 3 s open
  EXPECT_EQ(platform::MonotonicMs() - start, 3000u);
  EXPECT_EQ(HandleClose(handle), 0);
}

// A stream of newcomers: every 100 ms from 150 ms on the node that holds
// the file lets go and another node makes its first try at the account
// update, holding the file where it gets it.
struct Newcomers {
  std::string path;
  FileHolder* holder = nullptr;
  std::vector<FileHolder> refused;
  std::string results;
};
void NextNewcomer(void* context) {
  auto* stream = static_cast<Newcomers*>(context);
  ReleaseFile(*stream->holder);
  FileHolder next = HoldFileAtFirstTry(stream->path, 2);
  stream->results += std::to_string(next.openResult) + " ";
  if (next.openResult == 0) {
    *stream->holder = std::move(next);
    pt::AtMs(platform::MonotonicMs() + 100, NextNewcomer, context);
  } else {
    stream->refused.push_back(std::move(next));
  }
}

// A writer that has waited past its quick tries is not overtaken by nodes
// that come later: the first newcomer gives way to its turn, and it opens
// at its next try. Without turns among writers every newcomer got the file
// and the writer gave up after its ten seconds.
TEST_F(HeldFile, AWriterPastItsQuickTriesIsNotOvertakenByNewcomers) {
  Hold(2);
  const uint64_t start = platform::MonotonicMs();
  Newcomers stream{path_, &holder_, {}, ""};
  pt::AtMs(start + 150, NextNewcomer, &stream);
  int16_t handle = -1;
  const uint16_t rc = OpenHandleRetrying(path_, ShareReadWrite, RetryBounded, handle);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(platform::MonotonicMs() - start, 175u);
  EXPECT_EQ(stream.results, "163 ");
  EXPECT_EQ(HandleClose(handle), 0);
  for (FileHolder& newcomer : stream.refused) ReleaseFile(newcomer);
}

// A writer behind others whose turns go one after another keeps its quick
// tries however long it has waited: the file that comes free at 320 ms is
// opened at once, not at the try of 500 ms that a wait of one hold makes.
TEST_F(HeldFile, AWriterBehindWritersThatMoveOnKeepsItsQuickTries) {
  Hold(2);
  std::vector<FileHolder> before;
  for (int i = 0; i < 3; ++i) {
    before.push_back(HoldFileAtFirstTry(path_, 2));
    ASSERT_EQ(before.back().openResult, platform::kCriticalSharingViolation);
  }
  const uint64_t start = platform::MonotonicMs();
  for (std::size_t i = 0; i < before.size(); ++i) {
    pt::AtMs(start + 90 * (i + 1), ReleaseFileAction, &before[i]);
  }
  pt::AtMs(start + 320, ReleaseFileAction, &holder_);
  int16_t handle = -1;
  const uint16_t rc = OpenHandleRetrying(path_, ShareReadWrite, RetryBounded, handle);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(platform::MonotonicMs() - start, 320u);
  EXPECT_EQ(HandleClose(handle), 0);
}

// A writer whose turn comes first but who does not take the file (stopped,
// or in a long pause of its own) holds the next one back for 50 ms of the
// file being free, no longer: the next passes over it and opens.
TEST_F(HeldFile, AWriterPassesOverATurnBeforeItsOwnLeftUnused) {
  Hold(2);
  FileHolder stalled = HoldFileAtFirstTry(path_, 2);
  ASSERT_EQ(stalled.openResult, platform::kCriticalSharingViolation);
  const uint64_t start = platform::MonotonicMs();
  pt::AtMs(start + 10, ReleaseFileAction, &holder_);
  int tries = 0;
  int16_t handle = -1;
  const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded, [&] {
    ++tries;
    handle = HandleOpen(path_.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(platform::MonotonicMs() - start, 60u);
  EXPECT_EQ(tries, 2) << "while the turn before its own stood, it only looked";
  EXPECT_EQ(HandleClose(handle), 0);
  ReleaseFile(stalled);
}

// Another node's hold, met by a sharing-mode open (5) or a compatibility
// open (163), is worth a retry; a plain denial, also 5, is not.
TEST_F(HeldFile, OnlyAnotherNodesHoldCountsAsHeldByAnotherNode) {
  Hold(17);  // write, deny all
  for (uint8_t mode : {uint8_t{0x40}, uint8_t{2}}) {
    int16_t handle = -1;
    const uint16_t rc = platform::OpenFile(path_, mode, handle);
    EXPECT_TRUE(IsFileBusy(rc)) << rc;
    EXPECT_TRUE(HeldByAnotherNode(rc)) << int{mode};
  }
  ReleaseFile(holder_);
  MakeDirectory("FOLDER.DAT");
  int16_t handle = -1;
  const uint16_t rc = platform::OpenFile(Path("FOLDER.DAT"), 0x40, handle);
  EXPECT_EQ(rc, platform::kAccessDenied);
  EXPECT_FALSE(HeldByAnotherNode(rc));
}

TEST_F(HeldFile, AMissingFileIsNotRetried) {
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const std::string missing = Path("NONE.DAT");
  EXPECT_EQ(OpenHandleRetrying(missing, ShareReadDenyWrite, RetryBounded, handle),
            platform::kFileNotFound);
  EXPECT_EQ(platform::MonotonicMs(), start);
}

// A node stopped while its claim holds the file's guard (a debugger, a
// frozen group): the file is busy, and the bounded open gives up after its
// ten seconds as for any hold.
TEST_F(HeldFile, BoundedOpenGivesUpAfterTenSecondsOfAProcessStoppedInItsClaim) {
  FileHolder stopped = StopInClaim(path_, 2);
  ASSERT_GT(stopped.pid, 0);
  const std::string path = path_;
  const ChildEnd end = RunInChild([&](int out) {
    EndChildAfterSeconds(30);  // a wait for the stopped process would never end
    const uint64_t start = platform::MonotonicMs();
    int tries = 0;
    const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
      ++tries;
      return OpenRecordFile(path);
    });
    WriteAll(out, std::to_string(rc) + " after " + std::to_string(tries) + " tries, " +
                      std::to_string(platform::MonotonicMs() - start) + " ms");
  });
  // Each try waits 100 ms for the guard before it is refused; the try that
  // finds the ten seconds gone began before them.
  EXPECT_EQ(end.output, "5 after 20 tries, 10400 ms");
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
}

int Out = -1;
void NoteStop() {
  WriteAll(Out, "[stop at " + std::to_string(platform::MonotonicMs()) + " ms]");
  platform::EndProgram(0);
}
void NoteHangUp() {
  WriteAll(Out, "[hang-up at " + std::to_string(platform::MonotonicMs()) + " ms]");
  platform::EndProgram(0);
}
void SendSignal(void* signal) { SignalThisProcess(*static_cast<HostSignal*>(signal)); }

// A signal that ends the door ends it while it waits for the stopped node,
// at the pause it arrives in, bounded or not.
TEST_F(HeldFile, ASignalEndsTheWaitForAProcessStoppedInItsClaim) {
  struct Case {
    HostSignal signal;
    const char* name;
    RetryLimit limit;
    const char* expected;
  };
  const Case cases[] = {
      {HostSignal::kTerminate, "SIGTERM", RetryBounded, "[stop at 2000 ms][ended 0]"},
      {HostSignal::kTerminate, "SIGTERM", RetryForever, "[stop at 2000 ms][ended 0]"},
      {HostSignal::kHangUp, "SIGHUP", RetryForever, "[hang-up at 2000 ms][ended 0]"},
  };
  FileHolder stopped = StopInClaim(path_, 2);
  ASSERT_GT(stopped.pid, 0);
  for (const Case& c : cases) {
    const std::string path = path_;
    const ChildEnd end = RunInChild([&](int out) {
      EndChildAfterSeconds(30);  // a wait the signal does not end would never end
      Out = out;
      pt::InstallSignalHandlers();
      platform::SetStopAction(NoteStop);
      platform::SetHangUpAction(NoteHangUp);
      HostSignal signal = c.signal;
      pt::AtMs(2000, SendSignal, &signal);
      int16_t handle = -1;
      const uint16_t rc = OpenHandleRetrying(path, ShareReadWrite, c.limit, handle);
      WriteAll(out, "[gave " + std::to_string(rc) + "]");
    });
    EXPECT_EQ(end.output, c.expected) << c.name;
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  }
}

// Under a hold on the stop signals the same signal waits: the bounded wait
// runs its ten seconds, and the stop comes at the release.
TEST_F(HeldFile, AHeldSignalLeavesTheWaitToItsBound) {
  FileHolder stopped = StopInClaim(path_, 2);
  ASSERT_GT(stopped.pid, 0);
  const std::string path = path_;
  const ChildEnd end = RunInChild([&](int out) {
    EndChildAfterSeconds(30);
    Out = out;
    pt::InstallSignalHandlers();
    platform::SetStopAction(NoteStop);
    HostSignal signal = HostSignal::kTerminate;
    pt::AtMs(2000, SendSignal, &signal);
    platform::HoldStopSignals();
    int16_t handle = -1;
    const uint16_t rc = OpenHandleRetrying(path, ShareReadWrite, RetryBounded, handle);
    WriteAll(out, "[gave " + std::to_string(rc) + " at " +
                      std::to_string(platform::MonotonicMs() / 1000) + " s]");
    platform::ReleaseStopSignals();
    WriteAll(out, "[went on]");
  });
  const std::string gaveUp = "[gave 163 at 10 s][stop at ";
  const std::string ended = " ms][ended 0]";
  EXPECT_EQ(end.output.substr(0, gaveUp.size()), gaveUp) << end.output;
  ASSERT_GE(end.output.size(), ended.size()) << end.output;
  EXPECT_EQ(end.output.substr(end.output.size() - ended.size()), ended) << end.output;
  EXPECT_TRUE(end.exited);
}

// A reader, another node, started before the writer waits and held at a
// gate: once let through (a byte on its input) it opens the file as the
// door's lookup does, telling the parent the result of its first try, then
// the file's first byte as it finds it.
RunningChild StartLaterReader(const std::string& path) {
  return StartChild([&](int gate, int report) {
    pt::UseRealPlatform();  // its pauses take real time, as another node's do
    if (ReadUpTo(gate, 'g').empty()) EndChildAtOnce(2);
    int tries = 0;
    int16_t handle = -1;
    const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
      handle = HandleOpen(path.c_str(), OpenMode);
      const uint16_t result = handle == -1 ? LastDosError : uint16_t{0};
      if (++tries == 1) WriteAll(report, std::to_string(result) + ";");
      return result;
    });
    char first = '-';
    uint32_t got = 0;
    if (rc == 0) HandleRead(handle, &first, 1, got);
    WriteAll(report, std::string(1, first));
    EndChildAtOnce(0);
  });
}

// A writer that waits is served before a reader that comes after it: the
// reader gives way though it could share the file with the lookup before
// them, and the writer gets the file as soon as the lookup lets go.
TEST_F(HeldFile, AWaitingWriterIsServedBeforeAReaderThatComesAfterIt) {
  Hold(0x20);  // another node's lookup: read, deny write
  RunningChild reader = StartLaterReader(path_);
  ASSERT_GT(reader.pid, 0);
  struct Meanwhile {
    FileHolder* lookup;
    RunningChild* reader;
    std::string firstTry;
  } meanwhile{&holder_, &reader, ""};
  // Once the writer waits: the lookup lets go, the reader comes.
  pt::AtMs(platform::MonotonicMs() + 1, [](void* context) {
    auto* m = static_cast<Meanwhile*>(context);
    ReleaseFile(*m->lookup);
    WriteAll(m->reader->input, "g");
    m->firstTry = ReadUpTo(m->reader->output, ';');
  }, &meanwhile);
  int16_t handle = -1;
  int tries = 0;
  const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded, [&] {
    ++tries;
    handle = HandleOpen(path_.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(meanwhile.firstTry, std::to_string(platform::kAccessDenied) + ";");
  EXPECT_EQ(HandleWrite(handle, "W", 1), 0);
  EXPECT_EQ(HandleClose(handle), 0);
  EXPECT_EQ(FinishChild(reader).output, "W") << "the reader came first";
}

// Neither a file that is not a regular one nor a planted link is worth a
// retry: the open gives access denied at once.
TEST_F(HeldFile, ARefusalForGoodIsNotRetried) {
  ASSERT_TRUE(MakeFifo(Path("PIPE.DAT"), 0666));
  ASSERT_TRUE(MakeSymlink("/dev/zero", Path("ZERO.DAT")));
  MakeDirectory("FOLDER.DAT");
  std::vector<std::string> names = {"PIPE.DAT", "ZERO.DAT", "FOLDER.DAT"};
  if (RunsAsRoot()) {  // a link of another user needs lchown
    MakeDirectory("NODE");
    ASSERT_TRUE(MakeSymlink(path_, Path("NODE/VORTAN.DAT")));
    ASSERT_TRUE(SetLinkOwner(Path("NODE/VORTAN.DAT"), kOtherUser));
    ASSERT_TRUE(SetFileMode(Path("NODE"), 0770));
    names.push_back("NODE/VORTAN.DAT");
  }
  for (const RetryLimit limit : {RetryBounded, RetryForever}) {
    for (const std::string& name : names) {
      const uint64_t start = platform::MonotonicMs();
      int tries = 0;
      const uint16_t rc = OpenRetrying(ShareReadDenyWrite, limit, [&] {
        ++tries;
        return OpenRecordFile(Path(name));
      });
      EXPECT_EQ(rc, platform::kAccessDenied) << name;
      EXPECT_EQ(tries, 1) << name;
      EXPECT_EQ(platform::MonotonicMs(), start) << name;
      EXPECT_EQ(OpenMode, 2);
    }
  }
  EXPECT_EQ(Read("VORTAN.DAT"), "x");
}

}  // namespace
