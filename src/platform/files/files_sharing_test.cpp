// Sharing modes between processes and between handles of one process.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/files/share_locks.h"
#include "platform/testing_files.h"
#include "support/child_process.h"
#include "support/file_holder.h"

namespace platform {
namespace {


// The binding sharing table, written down by hand, not derived from the
// code: rows are the open held, columns the new open. kOk is success; other
// cells are the result the new open gets, 163 (kCriticalSharingViolation)
// or 5 (kAccessDenied).
constexpr uint16_t kOk = 0;
// The low three bits are the access and bits 4 to 6 the sharing mode: 17 is 0x11, write access
// with sharing 1, and 64 is 0x40, read access with sharing 4. The order is that of the rows of
// kTable.
constexpr uint8_t kModes[] = {0, 1, 2, 17, 32, 64, 65};
// A create takes no mode from here, but its column still carries 2, the mode CreateFile opens
// with, so that its markers can be worked out.
struct Column {
  uint8_t mode;
  bool create;
};
constexpr Column kColumns[] = {{0, false},  {1, false},  {2, false},  {2, true},
                               {17, false}, {32, false}, {64, false}, {65, false}};
// The new open alone picks the refusal code: the compatibility columns (0, 1, 2 and create) give
// 163, those with a sharing mode give 5. Held 65 thus refuses a new 0 with 163 and a new 32 with
// 5.
constexpr uint16_t kTable[7][8] = {
    //          0    1    2   create 17   32   64   65
    /*  0 */ {kOk, 163, 163, 163, 5, kOk, kOk, 5},
    /*  1 */ {163, 163, 163, 163, 5, 5, 5, 5},
    /*  2 */ {163, 163, 163, 163, 5, 5, 5, 5},
    /* 17 */ {163, 163, 163, 163, 5, 5, 5, 5},
    /* 32 */ {kOk, 163, 163, 163, 5, kOk, kOk, 5},
    /* 64 */ {kOk, 163, 163, 163, 5, kOk, kOk, kOk},
    /* 65 */ {163, 163, 163, 163, 5, 5, kOk, kOk},
};

std::string CellName(int row, int column) {
  return "held " + std::to_string(kModes[row]) + ", new " +
         (kColumns[column].create ? std::string("create")
                                  : std::to_string(kColumns[column].mode));
}

// The name is in capitals while SetUp writes it in lower case, so these opens also go through the
// lookup that ignores case.
uint16_t OpenAs(const Column& column, int16_t& handle) {
  return column.create ? CreateFile("SHARED.DAT", handle)
                       : OpenFile("SHARED.DAT", column.mode, handle);
}

// The new open against the held one: its result, the extended error of a
// refusal, and a file left as it was by a refused create.
void CheckCell(int row, int column) {
  const Column& wanted = kColumns[column];
  int16_t handle = kNoHandle;
  const uint16_t result = OpenAs(wanted, handle);
  EXPECT_EQ(result, kTable[row][column]) << CellName(row, column);
  if (result == 0) {
    // Numbers below 5 belong to the standard handles.
    EXPECT_GE(handle, 5);
    EXPECT_EQ(CloseFile(handle), 0);
  } else {
    // The open sets the handle to kNoHandle before it tries anything, so a refusal leaves that
    // value.
    EXPECT_EQ(handle, kNoHandle);
    // Whether the result is 163 or 5, the extended error is the same.
    EXPECT_EQ(ExtendedError(), kSharingViolation) << CellName(row, column);
  }
}

// Each test starts with the same 15 bytes in shared.dat, so an emptied or replaced file shows up
// in its text.
class Sharing : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    Write("shared.dat", "account records");
  }
};

// Checks the decision by itself, with no file opened. Only refused or granted is compared, not
// which code a refusal gives.
TEST(ShareDecision, CompatibilityCountsAsDenyModesForEveryPair) {
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 8; ++column) {
      const bool refused = internal::ShareConflict(internal::MarkersForMode(kModes[row]),
                                                   internal::MarkersForMode(kColumns[column].mode));
      EXPECT_EQ(refused, kTable[row][column] != kOk) << CellName(row, column);
    }
  }
}

TEST_F(Sharing, EveryCellWithTheHolderInAnotherProcess) {
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 8; ++column) {
      FileHolder holder = HoldFile("shared.dat", kModes[row]);
      ASSERT_EQ(holder.openResult, 0) << CellName(row, column);
      CheckCell(row, column);
      // The holder goes before the file is read and rewritten, and before the next row or column
      // opens it.
      ReleaseFile(holder);
      // Only a granted create may empty the file; the truncation comes after the claim, so a
      // refused one must leave the text.
      const bool emptied = kColumns[column].create && kTable[row][column] == kOk;
      EXPECT_EQ(Read("shared.dat"), emptied ? "" : "account records")
          << CellName(row, column);
      Write("shared.dat", "account records");
    }
  }
}

// Each handle has a host descriptor of its own, so two handles of one process must meet the same
// table as two processes do.
TEST_F(Sharing, EveryCellWithTheHolderInThisProcess) {
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 8; ++column) {
      int16_t held = kNoHandle;
      ASSERT_EQ(OpenFile("Shared.Dat", kModes[row], held), 0);
      CheckCell(row, column);
      EXPECT_EQ(CloseFile(held), 0);
    }
  }
}

TEST_F(Sharing, CreateAgainstAHeldFileIsRefusedAndLeavesItUnchanged) {
  FileHolder holder = HoldFile("SHARED.DAT", 32);
  ASSERT_EQ(holder.openResult, 0);
  int16_t handle = kNoHandle;
  // A plain create counts as a compatibility open, hence 163 and not 5.
  EXPECT_EQ(CreateFile("shared.dat", handle), kCriticalSharingViolation);
  EXPECT_EQ(ExtendedError(), kSharingViolation);
  // The name is already on disk, so the exclusive create fails before any sharing claim is made.
  EXPECT_EQ(CreateNewFile("SHARED.DAT", handle), kFileExists);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(Read("shared.dat"), "account records");
}

// Another node may open a new file between the exclusive create that made
// it and the create's claim: that node found the file there, and so it is
// for this one.
TEST_F(Sharing, ACreateNewThatAnotherProcessOpensFirstFindsTheFileThere) {
  // Each of these modes conflicts with the create's own mode 2, so the claim that follows the
  // holder's open is refused and reported as kFileExists.
  for (const uint8_t holderMode : {2, 17, 32}) {
    FileHolder holder;
    // The trigger runs inside CreateNewFile, between making the file and claiming it. It is
    // dropped once run, so each round sets it again.
    testing::AfterExclusiveCreate("NEW.DAT", [&] { holder = HoldFile("NEW.DAT", holderMode); });
    int16_t handle = kNoHandle;
    EXPECT_EQ(CreateNewFile("NEW.DAT", handle), kFileExists) << int{holderMode};
    EXPECT_EQ(handle, kNoHandle);
    EXPECT_EQ(holder.openResult, kOk);
    ReleaseFile(holder);
    // The file must still be there: the losing create closes its descriptor but does not remove
    // what the other process has opened.
    ASSERT_EQ(OpenFile("NEW.DAT", 2, handle), kOk);
    EXPECT_EQ(CloseFile(handle), kOk);
    // Without this the next round's create-new would find the name taken and never reach the
    // trigger.
    ASSERT_EQ(DeleteFile("NEW.DAT"), kOk);
  }
}

TEST_F(Sharing, AKilledHolderReleasesAtOnce) {
  FileHolder holder = HoldFile("SHARED.DAT", 17);
  ASSERT_EQ(holder.openResult, 0);
  int16_t handle = kNoHandle;
  // Shows that the hold is in force, so that the success below can only come from the kill.
  ASSERT_EQ(OpenFile("SHARED.DAT", 17, handle), kAccessDenied);
  // The holder gets no chance to close its handle; the host drops the locks when the process's
  // descriptors go. The open below does not retry.
  KillHolder(holder);
  EXPECT_EQ(OpenFile("SHARED.DAT", 17, handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
}

// A process stopped (a debugger, a frozen group) while its claim holds a
// file's guard makes the file busy for every other open, as a hold would;
// none of them waits for it.
TEST_F(Sharing, AProcessStoppedInItsClaimMakesTheFileBusyAndNoOpenWaitsForIt) {
  FileHolder stopped = StopInClaim("SHARED.DAT", 2);
  ASSERT_GT(stopped.pid, 0);
  // The steps run in a child so that one which blocks is ended by the alarm, not the whole test
  // run.
  const ChildEnd end = RunInChild([](int out) {
    alarm(20);  // a wait for the stopped process would never end
    struct Case {
      const char* what;
      std::function<uint16_t()> step;
    };
    int16_t handle = kNoHandle;
    const Case cases[] = {
        {"read deny-write", [&] { return OpenFile("SHARED.DAT", 0x20, handle); }},
        {"read deny-none", [&] { return OpenFile("SHARED.DAT", 0x40, handle); }},
        {"read-write", [&] { return OpenFile("SHARED.DAT", 0x02, handle); }},
        {"create", [&] { return CreateFile("SHARED.DAT", handle); }},
        {"delete", [] { return DeleteFile("SHARED.DAT"); }},
        {"rename", [] { return RenameFile("SHARED.DAT", "OTHER.DAT"); }},
    };
    for (const Case& c : cases) {
      const uint16_t result = c.step();
      // Each line goes out as soon as its step returns, as result/extended error, so a step that
      // hangs is the one after the last line written.
      WriteAll(out, std::string(c.what) + " " + std::to_string(result) + "/" +
                        std::to_string(ExtendedError()) + "\n");
    }
  });
  // The codes follow the table's rule: 5 for opens with a sharing mode, 163 for mode 2 and the
  // create, and 32 as the extended error throughout.
  EXPECT_EQ(end.output,
            "read deny-write 5/32\n"
            "read deny-none 5/32\n"
            "read-write 163/32\n"
            "create 163/32\n"
            "delete 5/32\n"
            "rename 5/32\n");
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  KillHolder(stopped);
  // The refused create, delete and rename must not have touched the file.
  EXPECT_EQ(Read("shared.dat"), "account records");
  int16_t handle = kNoHandle;
  ASSERT_EQ(OpenFile("SHARED.DAT", 17, handle), 0) << "the guard went with its process";
  EXPECT_EQ(CloseFile(handle), 0);
}

// What other nodes' readers get, as "result/extended error" (a refusal's) of a
// read deny-write open and a compatibility read open, each for a reader
// that has just begun to wait and then for one that has waited long.
std::string OtherReaders() {
  const ChildEnd end = RunInChild([](int out) {
    for (const TurnWait wait : {TurnWait::kJustBegun, TurnWait::kLong}) {
      SetTurnWait(wait);
      for (const uint8_t mode : {uint8_t{0x20}, uint8_t{0x00}}) {
        int16_t handle = kNoHandle;
        const uint16_t result = OpenFile("SHARED.DAT", mode, handle);
        const std::string refusal = result == 0 ? "" : "/" + std::to_string(ExtendedError());
        WriteAll(out, std::to_string(result) + refusal + " ");
        if (result == 0) CloseFile(handle);
      }
    }
  });
  EXPECT_TRUE(end.exited);
  return end.output;
}

// A writer kept waiting marks its turn, and keeps it across its tries: a
// reader that has just begun to wait gives way to it (5, or 163 for a
// compatibility open, as to a hold), one that has waited long shares the
// file with its holder as before. The turn goes once the writer's open is
// granted; without turns a refused writer marks none.
TEST_F(Sharing, AReaderThatHasJustBegunGivesWayToAWaitingWriter) {
  FileHolder lookup = HoldFile("SHARED.DAT", 0x20);
  ASSERT_EQ(lookup.openResult, 0);
  int16_t handle = kNoHandle;
  EXPECT_EQ(OpenFile("SHARED.DAT", 2, handle), kCriticalSharingViolation);
  EXPECT_EQ(OtherReaders(), "0 0 0 0 ");
  SetTurnWait(TurnWait::kJustBegun);
  EXPECT_EQ(OpenFile("SHARED.DAT", 2, handle), kCriticalSharingViolation);
  SetTurnWait(TurnWait::kLong);
  EXPECT_EQ(OpenFile("SHARED.DAT", 2, handle), kCriticalSharingViolation);
  EXPECT_EQ(OtherReaders(), "5/32 163/32 0 0 ");
  ReleaseFile(lookup);
  ASSERT_EQ(OpenFile("SHARED.DAT", 2, handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(OtherReaders(), "0 0 0 0 ");
  SetTurnWait(TurnWait::kNone);
}

TEST_F(Sharing, AFileStaysHeldUntilItsLastHolderLetsGo) {
  // Two opens of mode 64 do not conflict, so both hold at once. The pointers let each holder be
  // destroyed by itself.
  auto first = std::make_unique<FileHolder>(HoldFile("SHARED.DAT", 64));
  auto second = std::make_unique<FileHolder>(HoldFile("SHARED.DAT", 64));
  ASSERT_EQ(first->openResult, 0);
  ASSERT_EQ(second->openResult, 0);
  int16_t handle = kNoHandle;
  EXPECT_EQ(OpenFile("SHARED.DAT", 17, handle), kAccessDenied);
  first.reset();
  // One remaining holder is enough to refuse mode 17.
  EXPECT_EQ(OpenFile("SHARED.DAT", 17, handle), kAccessDenied);
  second.reset();
  EXPECT_EQ(OpenFile("SHARED.DAT", 17, handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
}

// Three pipes steer the race: closing start lets the racers go, results carries their codes back,
// and closing end lets them exit.
TEST_F(Sharing, OfRacingDenyAllOpensExactlyOneWins) {
  constexpr int kRacers = 16;
  for (int round = 0; round < 10; ++round) {
    int start[2];
    int results[2];
    int end[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(end), 0);
    std::vector<pid_t> racers;
    for (int i = 0; i < kRacers; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Each racer must drop its inherited write end, or the start pipe would never reach its
        // end and the reads below would wait for good.
        close(start[1]);
        close(results[0]);
        close(end[1]);
        char byte;
        // The closed pipe makes read return 0, which ends the loop; only a failed read, such as an
        // interrupted one, is tried again.
        while (read(start[0], &byte, 1) < 0) {
        }
        int16_t handle = kNoHandle;
        const uint16_t result = OpenFile("SHARED.DAT", 17, handle);
        if (write(results[1], &result, sizeof result) != sizeof result) _exit(2);
        while (read(end[0], &byte, 1) < 0) {  // hold until every racer has tried
        }
        _exit(0);
      }
      racers.push_back(pid);
    }
    close(start[0]);
    close(results[1]);
    close(end[0]);
    close(start[1]);  // all racers go at once
    int winners = 0;
    int refused = 0;
    // The winner still holds the file while these are gathered, so a slow racer cannot win after
    // it and spoil the count.
    for (int i = 0; i < kRacers; ++i) {
      // Neither success nor a refusal, so a value that was not filled in counts as neither.
      uint16_t result = 0xFFFF;
      ASSERT_EQ(read(results[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
      if (result == 0) ++winners;
      if (result == kAccessDenied) ++refused;
    }
    close(end[1]);
    close(results[0]);
    // Waiting for every racer makes sure the winner's hold is gone before the next round.
    for (pid_t pid : racers) waitpid(pid, nullptr, 0);
    EXPECT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(refused, kRacers - 1) << "round " << round;
  }
}

TEST_F(Sharing, RenameAndDeleteAreRefusedWhileAnotherProcessHoldsTheFile) {
  Write("new.dat", "new records");
  {
    FileHolder holder = HoldFile("SHARED.DAT", 64);
    ASSERT_EQ(holder.openResult, 0);
    // Even a holder of mode 64, which lets others read and write, keeps the name from being
    // replaced or deleted.
    EXPECT_EQ(RenameFile("NEW.DAT", "SHARED.DAT"), kAccessDenied);
    EXPECT_EQ(ExtendedError(), kSharingViolation);
    EXPECT_EQ(DeleteFile("SHARED.DAT"), kAccessDenied);
    EXPECT_EQ(Read("shared.dat"), "account records");
    EXPECT_EQ(Read("new.dat"), "new records");
  }
  {
    // Now the source of the rename is held instead of its target.
    FileHolder holder = HoldFile("NEW.DAT", 0);
    ASSERT_EQ(holder.openResult, 0);
    EXPECT_EQ(RenameFile("NEW.DAT", "SHARED.DAT"), kAccessDenied);
  }
  // The same call succeeds once both holders are gone, so it was the holds that refused it.
  EXPECT_EQ(RenameFile("NEW.DAT", "SHARED.DAT"), 0);
  EXPECT_EQ(Read("shared.dat"), "new records");
  EXPECT_FALSE(Exists("new.dat"));
}

TEST_F(Sharing, ThisProcessMayRenameOntoAFileItHoldsItself) {
  Write("new.dat", "new records");
  int16_t claim = kNoHandle;
  ASSERT_EQ(OpenFile("SHARED.DAT", 2, claim), 0);
  EXPECT_EQ(RenameFile("NEW.DAT", "SHARED.DAT"), 0);
  EXPECT_EQ(Read("shared.dat"), "new records");
  // The handle still refers to the replaced file, and closing it must work although the name now
  // leads to another one.
  EXPECT_EQ(CloseFile(claim), 0);

  ASSERT_EQ(OpenFile("SHARED.DAT", 64, claim), 0);
  // A delete is allowed under this process's own handle too, which is closed only afterwards.
  EXPECT_EQ(DeleteFile("SHARED.DAT"), 0);
  EXPECT_EQ(CloseFile(claim), 0);
}

TEST_F(Sharing, OwnHandlesKeepTheirMarkersAfterARefusedRename) {
  int16_t claim = kNoHandle;
  ASSERT_EQ(OpenFile("SHARED.DAT", 32, claim), 0);
  {
    FileHolder other = HoldFile("SHARED.DAT", 64);
    ASSERT_EQ(other.openResult, 0);
    // Modes 32 and 64 can be held together, so it is the other process's hold that refuses this
    // delete.
    EXPECT_EQ(DeleteFile("SHARED.DAT"), kAccessDenied);
  }
  // Mode 65 wants to write, which a held 32 refuses with 5. Had the failed delete lost this
  // process's markers, this open would succeed.
  FileHolder writer = HoldFile("SHARED.DAT", 65);
  EXPECT_EQ(writer.openResult, kAccessDenied);  // this process's deny-write still holds
  ReleaseFile(writer);
  EXPECT_EQ(CloseFile(claim), 0);
}

TEST_F(Sharing, AMountWithoutLockSupportGives50AndIsNotUsed) {
  testing::MountWithoutLocks(true);
  int16_t handle = kNoHandle;
  EXPECT_EQ(OpenFile("SHARED.DAT", 32, handle), kNetworkRequestUnsupported);
  // This is a plain failure, not a sharing refusal, so the extended error equals the result.
  EXPECT_EQ(ExtendedError(), kNetworkRequestUnsupported);
  EXPECT_EQ(CreateFile("SHARED.DAT", handle), kNetworkRequestUnsupported);
  EXPECT_EQ(handle, kNoHandle);
  // The create opened the file but failed at its claim, before the truncation.
  EXPECT_EQ(Read("shared.dat"), "account records");
  EXPECT_EQ(RenameFile("SHARED.DAT", "OTHER.DAT"), kNetworkRequestUnsupported);
  EXPECT_TRUE(Exists("shared.dat"));
  // A create-new there leaves no new file behind.
  EXPECT_EQ(CreateNewFile("NEW.DAT", handle), kNetworkRequestUnsupported);
  EXPECT_EQ(handle, kNoHandle);
  // The exclusive create did make the file before the claim failed; RemoveMadeFile then took it
  // away, after checking that the name still led to that same file.
  EXPECT_FALSE(Exists("NEW.DAT"));
}

}  // namespace
}  // namespace platform
