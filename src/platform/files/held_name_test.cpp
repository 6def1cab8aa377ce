// Whether a held file still has its name: false once a new file is renamed
// onto the name or the file is removed, true through a link that still
// leads to it.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/files/files_test_fixture.h"

namespace platform {
namespace {

// Each test opens a file by its DOS name, changes the host directory while the handle is open, and
// asks HeldUnderItsName again. The answer rests on the device and inode kept at the open, so each
// change has to fall between the open and the close.
class HeldName : public filetest::TempDrive {};

TEST_F(HeldName, ANameRenamedOntoOrRemovedNoLongerNamesTheHeldFile) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool holds;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, true},
      {"a new file renamed onto the name",
       [this] {
         Write("NEW.TMP", "new");
         std::filesystem::rename(Path("NEW.TMP"), Path("VORTAN.DAT"));
       },
       false},
      {"the file removed", [this] { std::filesystem::remove(Path("VORTAN.DAT")); }, false},
      {"the file renamed away, another made under the name",
       [this] {
         // The held file lives on as OLD.DAT and the name still opens, so only the differing inode
         // can give false here.
         std::filesystem::rename(Path("VORTAN.DAT"), Path("OLD.DAT"));
         Write("VORTAN.DAT", "other");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made afresh for each case, since the one before may have removed or replaced it.
    Write("VORTAN.DAT", "old");
    int16_t handle = kNoHandle;
    ASSERT_EQ(OpenFile("VORTAN.DAT", 0x02, handle), 0);
    c.change();
    EXPECT_EQ(HeldUnderItsName(handle), c.holds);
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(HeldName, AFileOpenedThroughALinkIsAskedForInItsOwnDirectory) {
  MakeDirectory("BANK");
  Write("BANK/VORTAN.DAT", "old");
  // The handle's path is the link, which the check's O_NOFOLLOW open refuses with ELOOP; it then
  // asks by the descriptor's own path, in BANK.
  ASSERT_EQ(symlink(Path("BANK/VORTAN.DAT").c_str(), Path("VORTAN.DAT").c_str()), 0);
  int16_t handle = kNoHandle;
  ASSERT_EQ(OpenFile("VORTAN.DAT", 0x02, handle), 0);
  EXPECT_TRUE(HeldUnderItsName(handle));
  Write("BANK/NEW.TMP", "new");
  // The link is untouched and still leads to a file, but no longer to the held one.
  std::filesystem::rename(Path("BANK/NEW.TMP"), Path("BANK/VORTAN.DAT"));
  EXPECT_FALSE(HeldUnderItsName(handle));
  EXPECT_EQ(CloseFile(handle), 0);

  ASSERT_EQ(OpenFile("NUL", 0x02, handle), 0);
  EXPECT_TRUE(HeldUnderItsName(handle)) << "a device has no name to lose";
  EXPECT_EQ(CloseFile(handle), 0);
  // The variable keeps the closed handle's number, which the table no longer finds.
  EXPECT_FALSE(HeldUnderItsName(handle)) << "a handle not open";
}

}  // namespace
}  // namespace platform
