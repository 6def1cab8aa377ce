// The file triggers and fault switches that tests set: which steps set a
// trigger off, on which names, when its action runs, and what the reset
// clears.
#include "platform/testing_files.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/files/files_test_fixture.h"

namespace platform {
namespace {

// Runs real file calls on a temporary drive and checks which of them set off the triggers that
// tests can place on file names. The fixture arms one trigger per step, and their actions append
// to a shared list, so the list's contents and order show what ran. A trigger is used up when it
// runs, so most cases arm first, act, and then compare the list. Other cases use local flags, or
// let an action change a fault switch or set a further trigger.
class FileTriggers : public filetest::TempDrive {
 protected:
  // Sets a trigger of each kind on `name`; each notes its kind in `seen`.
  void WatchEveryStep(std::string_view name) {
    testing::AfterCreate(name, [this] { seen.push_back("create"); });
    testing::AfterWrite(name, [this] { seen.push_back("write"); });
    testing::AfterClose(name, [this] { seen.push_back("close"); });
    testing::AfterDelete(name, [this] { seen.push_back("delete"); });
    testing::AfterRename(name, [this] { seen.push_back("rename"); });
  }

  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. After a failure the test goes on with whatever the handle then holds.
  int16_t Create(std::string_view name) {
    int16_t handle = kNoHandle;
    EXPECT_EQ(CreateFile(name, handle), 0) << name;
    return handle;
  }

  // Returns only the error code and drops the count of bytes written, so tests that care what was
  // stored read the file back.
  uint16_t WriteBytes(int16_t handle, std::string_view bytes) {
    uint32_t written = 0;
    return WriteFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  }

  // The actions reach this through `this`, so none may outlive the fixture; ResetFiles drops those
  // that never ran.
  std::vector<std::string> seen;
};

TEST_F(FileTriggers, EachStepSetsOffItsOwnTriggerOnce) {
  WatchEveryStep("DATA.TXT");
  int16_t handle = Create("DATA.TXT");
  EXPECT_EQ(seen, std::vector<std::string>{"create"});
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  // The first write used the trigger up, so this one adds nothing.
  EXPECT_EQ(WriteBytes(handle, "cd"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(RenameFile("DATA.TXT", "KEPT.TXT"), 0);
  // DATA.TXT is the new name here and would match, but the rename before it has already taken the
  // trigger.
  EXPECT_EQ(RenameFile("KEPT.TXT", "DATA.TXT"), 0);
  EXPECT_EQ(DeleteFile("DATA.TXT"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"create", "write", "close", "rename", "delete"}));

  // Every trigger has run: the same steps again set off nothing.
  handle = Create("DATA.TXT");
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(DeleteFile("DATA.TXT"), 0);
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(FileTriggers, TheLastComponentMatchesInAnyCase) {
  ASSERT_EQ(mkdir(Path("SUB").c_str(), 0777), 0);
  bool other = false;
  bool data = false;
  testing::AfterCreate("OTHER.TXT", [&] { other = true; });
  testing::AfterCreate("Data.Txt", [&] { data = true; });
  // The trigger name has no directory and other capitals, yet SUB\data.txt matches Data.Txt by its
  // last component.
  EXPECT_EQ(CloseFile(Create("SUB\\data.txt")), 0);
  EXPECT_TRUE(data);
  EXPECT_FALSE(other);
}

TEST_F(FileTriggers, ACreateNewAndACutCount) {
  WatchEveryStep("DATA.TXT");
  int16_t handle = kNoHandle;
  ASSERT_EQ(CreateNewFile("DATA.TXT", handle), 0);
  EXPECT_EQ(WriteBytes(handle, ""), 0);  // a write of 0 bytes cuts the file
  EXPECT_EQ(seen, (std::vector<std::string>{"create", "write"}));
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(FileTriggers, AFailedStepDoesNotCount) {
  Write("DATA.TXT", "abc");
  WatchEveryStep("DATA.TXT");
  int16_t reader = kNoHandle;
  EXPECT_EQ(CreateNewFile("DATA.TXT", reader), 80);  // it is there
  ASSERT_EQ(OpenFile("DATA.TXT", kOpenRead, reader), 0);
  EXPECT_EQ(WriteBytes(reader, "x"), 5);  // no write access
  // The new name matches the rename trigger, so only the failure keeps it from running.
  EXPECT_EQ(RenameFile("MISSING.TXT", "DATA.TXT"), 2);
  EXPECT_EQ(DeleteFile("NOSUCH\\DATA.TXT"), 3);
  EXPECT_EQ(CloseFile(reader), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"close"});

  int16_t writer = kNoHandle;
  ASSERT_EQ(OpenFile("DATA.TXT", kOpenReadWrite, writer), 0);
  // With 0 bytes left even a single byte is refused; the limit holds until DiskHasRoom sets it to
  // -1.
  testing::DiskFullAfter(0);
  EXPECT_EQ(WriteBytes(writer, "x"), 29);
  testing::DiskHasRoom();
  EXPECT_EQ(seen, std::vector<std::string>{"close"});
  EXPECT_EQ(CloseFile(writer), 0);
  EXPECT_EQ(Read("DATA.TXT"), "abc");

  // Deleting a file that is not there deletes nothing.
  bool gone = false;
  testing::AfterDelete("GONE.TXT", [&] { gone = true; });
  EXPECT_EQ(DeleteFile("GONE.TXT"), 2);
  EXPECT_FALSE(gone);
  Write("GONE.TXT", "");
  // The failed delete left the trigger in place, so it is still there for this one.
  EXPECT_EQ(DeleteFile("GONE.TXT"), 0);
  EXPECT_TRUE(gone);
}

TEST_F(FileTriggers, ARenameCountsForItsOldAndItsNewName) {
  Write("A.TXT", "a");
  Write("B.TXT", "b");
  std::vector<std::string> renamed;
  testing::AfterRename("A.TXT", [&] { renamed.push_back("from A"); });
  testing::AfterRename("C.TXT", [&] { renamed.push_back("onto C"); });
  testing::AfterRename("B.TXT", [&] { renamed.push_back("onto B"); });
  EXPECT_EQ(RenameFile("A.TXT", "C.TXT"), 0);
  // One rename sets off both triggers, in the order they were set. The one on B.TXT stays for the
  // next rename.
  EXPECT_EQ(renamed, (std::vector<std::string>{"from A", "onto C"}));
  EXPECT_EQ(RenameFile("C.TXT", "B.TXT"), 0);  // replaces B.TXT
  EXPECT_EQ(renamed.back(), "onto B");
}

TEST_F(FileTriggers, TheActionRunsBeforeTheCallReturns) {
  int16_t handle = Create("DATA.TXT");
  testing::AfterWrite("DATA.TXT", [] { testing::DiskFullAfter(0); });
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  // The action set the limit inside the first write, after "ab" was stored, so that write succeeds
  // and this one fails.
  EXPECT_EQ(WriteBytes(handle, "cd"), 29);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Read("DATA.TXT"), "ab");
}

TEST_F(FileTriggers, ATriggerSetByAnActionWaitsForALaterStep) {
  int16_t handle = Create("DATA.TXT");
  int writes = 0;
  testing::AfterWrite("DATA.TXT", [&] {
    writes = 1;
    // This adds to the trigger list while an action runs. That works because due actions are moved
    // off the list first, and so the new one cannot run in the same step.
    testing::AfterWrite("DATA.TXT", [&] { writes = 2; });
  });
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(WriteBytes(handle, "cd"), 0);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(FileTriggers, DevicesSetOffNone) {
  // The triggers name the device itself, so a step reported under that name would match and show
  // up in `seen`.
  WatchEveryStep("NUL");
  int16_t handle = kNoHandle;
  ASSERT_EQ(OpenFile("NUL", kOpenReadWrite, handle), 0);
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  handle = Create("NUL");
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FileTriggers, TheResetTurnsTheSwitchesOffAndDropsTheTriggers) {
  WatchEveryStep("DATA.TXT");
  testing::DiskFullAfter(0);
  testing::MountWithoutLocks(true);
  internal::ResetFiles();  // as testing::Reset does
  int16_t handle = Create("DATA.TXT");
  // With the limit of 0 still in force this write would fail.
  EXPECT_EQ(WriteBytes(handle, "ab"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Read("DATA.TXT"), "ab");
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace platform
