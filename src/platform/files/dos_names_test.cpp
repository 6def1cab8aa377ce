// DOS names to host paths, and the current directory as DOS shows it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_codes.h"
#include "platform/files/dos_names.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/testing.h"

namespace platform {
namespace {


// base/c is drive C:, base/d drive D:; base itself is under no drive.
class DosNames : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    for (const char* directory : {"c", "c/DOORS", "c/Mixed", "d", "d/Files"}) {
      ASSERT_EQ(mkdir(Path(directory).c_str(), 0777), 0);
    }
    for (const char* file : {"c/DOORS/Vortan.Dat", "c/data.TXT", "c/SAME", "c/Same",
                             "d/Files/readme"}) {
      Write(file, "");
    }
    testing::SetEnv("VORTAN_DRIVE_C", Path("c"));
    testing::SetEnv("VORTAN_DRIVE_D", Path("d/"));
  }

  // `expected` with "{}" standing for the base directory.
  std::string Expand(std::string_view expected) const {
    std::string text(expected);
    const size_t at = text.find("{}");
    if (at != std::string::npos) text.replace(at, 2, dir_.string());
    return text;
  }
};

struct NameCase {
  const char* cwd;     // below the base directory
  std::string name;    // the DOS name
  uint16_t code;       // what ResolveName gives
  const char* path;    // the host path, "{}" for the base directory
};

TEST_F(DosNames, NamesResolveToHostPathsInTheirOnDiskCase) {
  const NameCase cases[] = {
      {"c", "DOORS\\VORTAN.DAT", 0, "{}/c/DOORS/Vortan.Dat"},
      {"c", "c:\\doors\\vortan.dat", 0, "{}/c/DOORS/Vortan.Dat"},
      {"c", "C:/Doors/Vortan.dat", 0, "{}/c/DOORS/Vortan.Dat"},
      {"c", "\\DOORS\\NEW.TXT", 0, "{}/c/DOORS/NEW.TXT"},  // a new file as spelled
      {"c", "DOORS\\.\\..\\DATA.TXT", 0, "{}/c/data.TXT"},
      {"c", "..\\..\\DOORS", 0, "{}/c/DOORS"},              // ".." stays at the root
      {"c", "C:\\", 0, "{}/c"},
      {"c", "SAME", 0, "{}/c/SAME"},                        // the exact spelling first
      {"c", "same", 0, "{}/c/SAME"},                        // else the first in byte order
      {"c", "D:FILES\\README", 0, "{}/d/Files/readme"},     // D: is not current: its root
      {"c", "d:\\files\\..\\..\\files\\README", 0, "{}/d/Files/readme"},
      {"c", "{}/C/doors\\VORTAN.DAT", 0, "{}/c/DOORS/Vortan.Dat"},  // a host path
      {"c/DOORS", "VORTAN.DAT", 0, "{}/c/DOORS/Vortan.Dat"},
      {"c/DOORS", "C:VORTAN.DAT", 0, "{}/c/DOORS/Vortan.Dat"},  // C: is current
      {"c/DOORS", "..\\DATA.TXT", 0, "{}/c/data.TXT"},
      {"c/DOORS", "\\DATA.TXT", 0, "{}/c/data.TXT"},
      {"c/Mixed", "D:README", 0, "{}/d/README"},            // D:'s root, not the cwd
      {"", "c\\DATA.TXT", 0, "{}/c/data.TXT"},              // no drive is current
      {"", "\\DATA.TXT", 0, "{}/c/data.TXT"},               // "\" is then on C:
      {"c", "Q:\\DATA.TXT", kPathNotFound, ""},             // no such drive
      {"c", "NOSUCH\\DATA.TXT", kPathNotFound, ""},
      {"c", "DATA.TXT\\X", kPathNotFound, ""},              // a file is no directory
      {"c", "", kPathNotFound, ""},
      {"c", std::string("DA\0TA.TXT", 9), kPathNotFound, ""},  // the host cannot store NUL
      {"c", std::string(256, 'N'), kPathNotFound, ""},      // nor such a long name
  };
  for (const NameCase& c : cases) {
    ASSERT_EQ(chdir(Path(c.cwd).c_str()), 0) << c.cwd;
    const std::string name = Expand(c.name);
    std::string path = "stale";
    EXPECT_EQ(ResolveName(name, path), c.code) << c.cwd << ": " << name;
    EXPECT_EQ(path, c.code == 0 ? Expand(c.path) : "") << c.cwd << ": " << name;
  }
}

TEST_F(DosNames, DriveCDefaultsToTheStartDirectory) {
  testing::UnsetEnv("VORTAN_DRIVE_C");
  ASSERT_EQ(chdir(Path("c/DOORS").c_str()), 0);
  internal::ResetFiles();
  ASSERT_EQ(chdir(Path("d").c_str()), 0);
  std::string path;
  EXPECT_EQ(ResolveName("C:\\VORTAN.DAT", path), 0);
  EXPECT_EQ(path, Path("c/DOORS/Vortan.Dat"));
  EXPECT_EQ(internal::StartDirectory(), Path("c/DOORS"));
}

TEST_F(DosNames, NulAndConAreDevicesInAnyDirectoryWithAnyExtension) {
  struct DeviceCase {
    const char* name;
    internal::Device device;
  };
  const DeviceCase cases[] = {
      {"NUL", internal::Device::kNul},          {"nul.txt", internal::Device::kNul},
      {"DOORS\\Nul.Log", internal::Device::kNul}, {"NUL:", internal::Device::kNul},
      {"CON", internal::Device::kCon},          {"C:\\DOORS\\con.dat", internal::Device::kCon},
      {"NULL", internal::Device::kNone},        {"CONFIG.SYS", internal::Device::kNone},
      {"NUL\\DATA", internal::Device::kNone},
  };
  ASSERT_EQ(mkdir(Path("c/NUL").c_str(), 0777), 0);
  ASSERT_EQ(chdir(Path("c").c_str()), 0);
  for (const DeviceCase& c : cases) {
    internal::HostName host;
    EXPECT_EQ(internal::ResolveDosName(c.name, host), 0) << c.name;
    EXPECT_EQ(host.device, c.device) << c.name;
  }
}

// A drive keeps the directory it was found in while its setting stays;
// another setting, or a directory that was not there yet, is looked up
// afresh.
TEST_F(DosNames, ADriveIsLookedUpAgainWhenItsSettingChangesOrItWasMissing) {
  ASSERT_EQ(chdir(Path("c").c_str()), 0);
  std::string path;
  ASSERT_EQ(ResolveName("D:\\README", path), 0);
  EXPECT_EQ(path, Path("d/README"));
  testing::SetEnv("VORTAN_DRIVE_D", Path("d/Files"));
  ASSERT_EQ(ResolveName("D:\\README", path), 0);
  EXPECT_EQ(path, Path("d/Files/readme"));
  testing::SetEnv("VORTAN_DRIVE_D", Path("e"));
  EXPECT_EQ(ResolveName("D:\\README", path), kPathNotFound);
  ASSERT_EQ(symlink(Path("d/Files").c_str(), Path("e").c_str()), 0);
  ASSERT_EQ(ResolveName("D:\\README", path), 0);
  EXPECT_EQ(path, Path("d/Files/readme"));
  // Links on the way are resolved, as the current directory shows them.
  ASSERT_EQ(chdir(Path("d/Files").c_str()), 0);
  EXPECT_EQ(CurrentDirectory(), "D:\\");
}

struct CwdCase {
  const char* cwd;       // below the base directory
  const char* driveD;    // VORTAN_DRIVE_D below the base, nullptr for unmapped
  const char* driveE;
  const char* shown;     // "{}" for the base directory
};

TEST_F(DosNames, TheCurrentDirectoryIsShownUnderTheClosestDrive) {
  ASSERT_EQ(symlink(Path("c").c_str(), Path("link").c_str()), 0);
  const CwdCase cases[] = {
      {"c", "d", nullptr, "C:\\"},
      {"c/DOORS", "d", nullptr, "C:\\DOORS"},
      {"d/Files", "d", nullptr, "D:\\Files"},
      {"c/DOORS", "c/DOORS", nullptr, "D:\\"},          // the longest drive wins
      {"c/DOORS", "link", nullptr, "C:\\DOORS"},        // a tie goes to the lowest letter
      {"c/Mixed", nullptr, "link/Mixed", "E:\\"},       // through the link to c/Mixed
      {"", "d", nullptr, "{}"},                          // under no drive: the host path
  };
  for (const CwdCase& c : cases) {
    if (c.driveD) testing::SetEnv("VORTAN_DRIVE_D", Path(c.driveD));
    else testing::UnsetEnv("VORTAN_DRIVE_D");
    if (c.driveE) testing::SetEnv("VORTAN_DRIVE_E", Path(c.driveE));
    else testing::UnsetEnv("VORTAN_DRIVE_E");
    ASSERT_EQ(chdir(Path(c.cwd).c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), Expand(c.shown)) << c.cwd;
  }
}

}  // namespace
}  // namespace platform
