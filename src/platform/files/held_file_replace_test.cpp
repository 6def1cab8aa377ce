// ReplaceHeldFile: the held file's name, mode and group on a new file, the
// handles it takes, and a held file whose name has gone; the replacement in
// two steps, and what a later run finds in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/testing_files.h"

namespace platform {
namespace {

class HeldFileReplace : public filetest::TempDrive {
 protected:
  int16_t Hold(std::string_view name, uint8_t mode = kOpenReadWrite) {
    int16_t handle = kNoHandle;
    EXPECT_EQ(OpenFile(name, mode, handle), 0) << name;
    return handle;
  }
  struct stat StatOf(std::string_view relative) const {
    struct stat st {};
    EXPECT_EQ(lstat(Path(relative).c_str(), &st), 0) << relative;
    return st;
  }
};

TEST_F(HeldFileReplace, TheNewFileTakesTheNameAsSpelledOnDiskWithModeAndGroup) {
  Write("door.dat", "old");
  ASSERT_EQ(chmod(Path("door.dat").c_str(), 02640), 0);
  // Where this process may give the file another group, give it one.
  const gid_t group = StatOf("door.dat").st_gid + 1;
  const bool groupChanged = chown(Path("door.dat").c_str(), static_cast<uid_t>(-1), group) == 0;
  const struct stat original = StatOf("door.dat");

  const int16_t held = Hold("DOOR.DAT");
  bool replaced = false;
  EXPECT_EQ(ReplaceHeldFile(held, "$$$", "new content", replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(CloseFile(held), 0);
  EXPECT_EQ(Read("door.dat"), "new content");
  const struct stat now = StatOf("door.dat");
  EXPECT_NE(now.st_ino, original.st_ino);
  EXPECT_EQ(now.st_mode & 07777, original.st_mode & 07777);
  EXPECT_EQ(now.st_uid, original.st_uid);
  if (groupChanged) {
    EXPECT_EQ(now.st_gid, group);
  }
  EXPECT_FALSE(Exists("DOOR.DAT"));
  EXPECT_FALSE(Exists("door.$$$"));
}

TEST_F(HeldFileReplace, OnlyAFileHandleWithWriteAccessIsTaken) {
  Write("door.dat", "old");
  struct Case {
    const char* what;
    int16_t handle;
    uint16_t rc;
  };
  int16_t nul = kNoHandle;
  ASSERT_EQ(OpenFile("NUL", kOpenReadWrite, nul), 0);
  const Case cases[] = {
      {"read only", Hold("DOOR.DAT", kOpenRead), kAccessDenied},
      {"the null device", nul, kAccessDenied},
      {"a standard handle", 1, kHandleInvalid},
      {"not open", 200, kHandleInvalid},
  };
  for (const Case& c : cases) {
    bool replaced = true;
    EXPECT_EQ(ReplaceHeldFile(c.handle, "$$$", "new", replaced), c.rc) << c.what;
    EXPECT_FALSE(replaced) << c.what;
  }
  EXPECT_EQ(Read("door.dat"), "old");
}

// The held file is replaced where it lies now: moved aside, under its new
// name; a held file that has no name any more is not replaced, and the
// caller may write through the handle.
TEST_F(HeldFileReplace, TheHeldFileIsReplacedWhereItLiesNow) {
  for (bool removed : {false, true}) {
    Write("door.dat", "old");
    const int16_t held = Hold("DOOR.DAT");
    if (removed) {
      ASSERT_EQ(unlink(Path("door.dat").c_str()), 0);
    } else {
      ASSERT_EQ(rename(Path("door.dat").c_str(), Path("aside.dat").c_str()), 0);
      Write("door.dat", "another file");
    }
    bool replaced = removed;
    EXPECT_EQ(ReplaceHeldFile(held, "$$$", "new", replaced), 0) << removed;
    EXPECT_EQ(replaced, !removed);
    EXPECT_EQ(CloseFile(held), 0);
    if (!removed) {
      EXPECT_EQ(Read("door.dat"), "another file");
      EXPECT_EQ(Read("aside.dat"), "new");
    }
    EXPECT_FALSE(Exists("door.$$$"));
    EXPECT_FALSE(Exists("aside.$$$"));
    std::filesystem::remove(Path("door.dat"));
    std::filesystem::remove(Path("aside.dat"));
  }
}

// Prepared, the new file waits in the working directory, private and
// committed, and the board's file is untouched; completed, it has the name
// and the working directory is empty, until the end of the run clears it.
TEST_F(HeldFileReplace, ThePreparedFileWaitsUntilItIsPutInPlace) {
  Write("door.dat", "old");
  ASSERT_EQ(chmod(Path("door.dat").c_str(), 0644), 0);
  const int16_t held = Hold("DOOR.DAT");
  HeldReplacement replacement;
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "new", SIZE_MAX, replacement), 0);
  ASSERT_TRUE(replacement.ready);
  EXPECT_EQ(replacement.directory, Path("door.$$$"));
  EXPECT_EQ(replacement.name, "00000001.001");
  EXPECT_EQ(Read("door.dat"), "old");
  EXPECT_EQ(StatOf("door.$$$").st_mode & 07777, 0700u);
  EXPECT_EQ(Read("door.$$$/00000001.001"), "new");
  EXPECT_EQ(FindWorkFile(replacement.directory, "00000001.001"), WorkFileState::kThere);

  EXPECT_EQ(CompleteHeldReplacement(held, replacement), 0);
  EXPECT_FALSE(replacement.ready);
  EXPECT_EQ(Read("door.dat"), "new");
  EXPECT_EQ(StatOf("door.dat").st_mode & 07777, 0644u);
  EXPECT_EQ(FindWorkFile(replacement.directory, "00000001.001"), WorkFileState::kGone);
  EXPECT_EQ(CompleteHeldReplacement(held, replacement), kAccessDenied) << "nothing prepared";
  EXPECT_EQ(CloseFile(held), 0);
  EXPECT_TRUE(Exists("door.$$$"));
  ClearWorkDirectories();
  EXPECT_FALSE(Exists("door.$$$"));
}

// An abandoned file goes; a file left stays for a later run to find, and
// so does the working directory that holds it, whatever is prepared next.
TEST_F(HeldFileReplace, AnAbandonedFileGoesALeftOneStays) {
  Write("door.dat", "old");
  const int16_t held = Hold("DOOR.DAT");
  HeldReplacement first;
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "one", SIZE_MAX, first), 0);
  AbandonHeldReplacement(first);
  EXPECT_FALSE(Exists("door.$$$/00000001.001"));
  HeldReplacement second;
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000002.001", "two", SIZE_MAX, second), 0);
  LeaveHeldReplacement(second);
  HeldReplacement third;
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000003.001", "three", SIZE_MAX, third), 0);
  AbandonHeldReplacement(third);
  EXPECT_EQ(CloseFile(held), 0);
  ClearWorkDirectories();
  EXPECT_EQ(Read("door.$$$/00000002.001"), "two");
  EXPECT_EQ(Read("door.dat"), "old");
  EXPECT_EQ(FindWorkFile(Path("door.$$$"), "00000002.001"), WorkFileState::kThere);
  RemoveWorkFile(Path("door.$$$"), "00000002.001");
  EXPECT_EQ(FindWorkFile(Path("door.$$$"), "00000002.001"), WorkFileState::kGone);
  RemoveEmptyWorkDirectory(Path("door.$$$"));
  EXPECT_FALSE(Exists("door.$$$"));
}

// The working directory is kept for the run, one for every move, as long
// as it stays where it was: one renamed or removed meanwhile is not used
// again, and the next new file goes into a working directory made anew
// under the name, where a later run looks for it.
TEST_F(HeldFileReplace, TheWorkingDirectoryIsKeptWhileItStaysWhereItWas) {
  Write("door.dat", "old");
  const int16_t held = Hold("DOOR.DAT");
  for (const char* moved : {"", "away.$$$", "removed"}) {
    SCOPED_TRACE(moved);
    HeldReplacement first;
    ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "one", SIZE_MAX, first), 0);
    AbandonHeldReplacement(first);
    const uint64_t used = InodeOf("door.$$$");
    if (std::string(moved) == "removed") {
      ASSERT_EQ(rmdir(Path("door.$$$").c_str()), 0);
    } else if (*moved != '\0') {
      ASSERT_EQ(rename(Path("door.$$$").c_str(), Path(moved).c_str()), 0);
    }
    HeldReplacement second;
    ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000002.001", "two", SIZE_MAX, second), 0);
    ASSERT_TRUE(second.ready);
    EXPECT_EQ(second.directory, Path("door.$$$"));
    EXPECT_EQ(Read("door.$$$/00000002.001"), "two");
    EXPECT_EQ(InodeOf("door.$$$") == used, *moved == '\0');
    EXPECT_EQ(FindWorkFile(second.directory, "00000002.001"), WorkFileState::kThere);
    AbandonHeldReplacement(second);
  }
  EXPECT_EQ(CloseFile(held), 0);
  ClearWorkDirectories();
  EXPECT_FALSE(Exists("door.$$$"));
  EXPECT_TRUE(Exists("away.$$$"));
}

// The new file has the held file's mode whatever the umask took from it
// at its create, and takes the name with it.
TEST_F(HeldFileReplace, TheNewFileHasTheHeldFilesModeWhateverTheUmask) {
  const mode_t modes[] = {0644, 0660, 0600, 0666, 0640};
  for (const mode_t umaskNow : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    for (const mode_t mode : modes) {
      SCOPED_TRACE(std::to_string(umaskNow) + " " + std::to_string(mode));
      Write("door.dat", "old");
      ASSERT_EQ(chmod(Path("door.dat").c_str(), mode), 0);
      umask(umaskNow);
      const int16_t held = Hold("DOOR.DAT");
      bool replaced = false;
      EXPECT_EQ(ReplaceHeldFile(held, "$$$", "new", replaced), 0);
      EXPECT_TRUE(replaced);
      EXPECT_EQ(CloseFile(held), 0);
      EXPECT_EQ(StatOf("door.dat").st_mode & 07777, mode);
    }
  }
}

// A file of this user's under the new file's name, which nothing refers
// to, is replaced; a working directory whose path is too long to be
// written down is no place for the new file.
TEST_F(HeldFileReplace, AStaleFileIsReplacedAndATooLongPathRefused) {
  Write("door.dat", "old");
  const int16_t held = Hold("DOOR.DAT");
  ASSERT_EQ(mkdir(Path("door.$$$").c_str(), 0700), 0);
  Write("door.$$$/00000001.001", "stale");
  HeldReplacement replacement;
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "new", SIZE_MAX, replacement), 0);
  EXPECT_EQ(Read("door.$$$/00000001.001"), "new");
  AbandonHeldReplacement(replacement);
  ClearWorkDirectories();
  EXPECT_FALSE(Exists("door.$$$"));

  HeldReplacement tooLong;
  EXPECT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "new", 3, tooLong), 0);
  EXPECT_FALSE(tooLong.ready);
  EXPECT_FALSE(Exists("door.$$$"));
  EXPECT_EQ(CloseFile(held), 0);
}

// Only this user's own working directory tells anything: one that is not
// there, not private, or a link gives kUnknown, and nothing is removed
// from it.
TEST_F(HeldFileReplace, OnlyTheDoorsOwnWorkingDirectoryTellsWhereTheFileIs) {
  ASSERT_EQ(mkdir(Path("open.$$$").c_str(), 0755), 0);
  Write("open.$$$/00000001.001", "x");
  ASSERT_EQ(mkdir(Path("own.$$$").c_str(), 0700), 0);
  Write("own.$$$/00000001.001", "x");
  ASSERT_EQ(mkdir(Path("own.$$$/00000002.001").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Path("own.$$$").c_str(), Path("link.$$$").c_str()), 0);
  struct Case {
    const char* directory;
    const char* name;
    WorkFileState state;
  } cases[] = {
      {"missing.$$$", "00000001.001", WorkFileState::kUnknown},
      {"open.$$$", "00000001.001", WorkFileState::kUnknown},
      {"link.$$$", "00000001.001", WorkFileState::kUnknown},
      {"own.$$$", "00000001.001", WorkFileState::kThere},
      {"own.$$$", "00000002.001", WorkFileState::kUnknown},  // not a file
      {"own.$$$", "00000003.001", WorkFileState::kGone},
      {"own.$$$", "../open.$$$", WorkFileState::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWorkFile(Path(c.directory), c.name), c.state) << c.directory << " " << c.name;
  }
  RemoveWorkFile(Path("open.$$$"), "00000001.001");
  EXPECT_TRUE(Exists("open.$$$/00000001.001"));
  RemoveEmptyWorkDirectory(Path("own.$$$"));
  EXPECT_TRUE(Exists("own.$$$"));
}

// Commits that fail: the new file's before its rename leaves nothing
// behind and the board's file as it was; the directory's after the rename
// is told, with the rename made.
TEST_F(HeldFileReplace, AFailedCommitIsToldWithWhatItLeft) {
  Write("door.dat", "old");
  const int16_t held = Hold("DOOR.DAT");
  HeldReplacement replacement;
  testing::CommitsFail(true);
  EXPECT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "new", SIZE_MAX, replacement),
            kWriteFault);
  EXPECT_FALSE(replacement.ready);
  EXPECT_FALSE(Exists("door.$$$"));
  testing::CommitsFail(false);
  ASSERT_EQ(PrepareHeldReplacement(held, "$$$", "00000001.001", "new", SIZE_MAX, replacement), 0);
  testing::CommitsFail(true);
  EXPECT_EQ(CompleteHeldReplacement(held, replacement), kWriteFault);
  testing::CommitsFail(false);
  EXPECT_FALSE(replacement.ready);
  EXPECT_EQ(Read("door.dat"), "new");
  EXPECT_EQ(CloseFile(held), 0);
}

TEST_F(HeldFileReplace, CommitsGiveTheirResults) {
  Write("data.dat", "x");
  const int16_t file = Hold("DATA.DAT");
  int16_t nul = kNoHandle;
  ASSERT_EQ(OpenFile("NUL", kOpenReadWrite, nul), 0);
  EXPECT_EQ(CommitFile(file), 0);
  EXPECT_EQ(CommitDirectoryEntry(file), 0);
  EXPECT_EQ(CommitFile(nul), 0);
  EXPECT_EQ(CommitDirectoryEntry(1), 0);
  EXPECT_EQ(CommitFile(200), kHandleInvalid);
  EXPECT_EQ(CommitDirectoryEntry(200), kHandleInvalid);
  testing::CommitsFail(true);
  EXPECT_EQ(CommitFile(file), kWriteFault);
  EXPECT_EQ(CommitDirectoryEntry(file), kWriteFault);
  EXPECT_EQ(ExtendedError(), kWriteFault);
  // Closed first, committed after: the handle is gone whatever the commit
  // gives, and the file free for another open with it.
  EXPECT_EQ(CloseFileCommitted(file), kWriteFault);
  EXPECT_EQ(CloseFile(file), kHandleInvalid);
  testing::CommitsFail(false);
  const int16_t again = Hold("DATA.DAT");
  int16_t other = kNoHandle;
  EXPECT_EQ(CloseFileCommitted(again), 0);
  EXPECT_EQ(OpenFile("DATA.DAT", kOpenReadWrite, other), 0);
  EXPECT_EQ(CloseFile(other), 0);
  EXPECT_EQ(CloseFileCommitted(200), kHandleInvalid);
}

}  // namespace
}  // namespace platform
