// Find-first: names and wildcards, the packed date and time, size and
// attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/testing_files.h"

namespace platform {
namespace {


// Checks find-first on a small tree made afresh for each test, with names in mixed case so that a
// result shows both which entry won and that its spelling on disk comes back. One table of
// patterns feeds both the single find and the find of many patterns at once, so the two must
// agree. Further tests count directory listings and check the packed stamps and attributes. The
// base's SetUp must come first, because it prepares the directory these files go into.
class FindFirstTest : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    ASSERT_EQ(mkdir(Path("DOORS").c_str(), 0777), 0);
    Write("Sfdoors.Dat", "12345");
    Write("sfmain.dat", "");
    Write("README", "");
    Write("DOORS/bank.cmd", "");
  }
};

struct FindCase {
  const char* pattern;
  uint16_t code;
  const char* name;  // the first match, as on disk
};

// A wildcard with no match gives kNoMoreFiles, a plain name kFileNotFound, and a bad directory
// kPathNotFound either way. "*.*" finds "DOORS" because 'D' sorts before the other first letters.
// "SF?.DAT" finds nothing, as "?" takes exactly one character.
const FindCase kFindCases[] = {
    {"SFDOORS.DAT", 0, "Sfdoors.Dat"},
    {"C:\\sfdoors.dat", 0, "Sfdoors.Dat"},
    {"SF*.DAT", 0, "Sfdoors.Dat"},   // "S" sorts before "s"
    {"sfm???.*", 0, "sfmain.dat"},
    {"*.CMD", kNoMoreFiles, ""},
    {"DOORS\\*.CMD", 0, "bank.cmd"},
    {"README.*", 0, "README"},       // ".*" takes a name without an extension
    {"*.*", 0, "DOORS"},
    {"SF?.DAT", kNoMoreFiles, ""},
    {"SFNODE.DAT", kFileNotFound, ""},
    {"NOSUCH\\*.*", kPathNotFound, ""},
    {"Q:\\*.*", kPathNotFound, ""},
    {"DOORS\\bank.cmd", 0, "bank.cmd"},    // as spelled on disk
    {"DOORS\\BANK.CMD", 0, "bank.cmd"},    // the name in another case
    {"doors\\BANK.CMD", 0, "bank.cmd"},    // the directory too
    {"DOORS\\NONE.DAT", kFileNotFound, ""},
    {"doors\\none.dat", kFileNotFound, ""},
    {"NOSUCH\\BANK.CMD", kPathNotFound, ""},
    {"README\\BANK.CMD", kPathNotFound, ""},  // a file is no directory
    {"C:\\", kFileNotFound, ""},             // a directory, no name in it
};

TEST_F(FindFirstTest, FindsTheFirstMatchInItsOwnCase) {
  for (const FindCase& c : kFindCases) {
    FoundFile found;
    EXPECT_EQ(FindFirst(c.pattern, found), c.code) << c.pattern;
    // Checked on failures too: the result is cleared at the start of each find, so the name must
    // then be empty.
    EXPECT_EQ(found.name, c.name) << c.pattern;
    if (c.code != 0) {
      EXPECT_EQ(ExtendedError(), c.code) << c.pattern;
    }
  }
}

TEST_F(FindFirstTest, FindsEachOfSeveralPatternsInOneCallAsFindFirstWould) {
  std::vector<std::string> patterns;
  // Kept in table order, since results come back by index. The patterns share one listing that is
  // replaced when the directory changes, and this must not alter any answer.
  for (const FindCase& c : kFindCases) patterns.push_back(c.pattern);
  std::vector<FoundFile> found;
  std::vector<uint16_t> codes;
  FindFirstOfEach(patterns, found, codes);
  ASSERT_EQ(found.size(), patterns.size());
  ASSERT_EQ(codes.size(), patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_EQ(codes[i], kFindCases[i].code) << patterns[i];
    EXPECT_EQ(found[i].name, kFindCases[i].name) << patterns[i];
  }
}

TEST_F(FindFirstTest, ADirectoryIsListedOnceForAllTheNamesOfOneCallItMustSettle) {
  Write("DOORS/Sfmess.dat", "12");
  const std::vector<std::string> patterns = {"DOORS\\bank.cmd", "DOORS\\SFMAIN.DAT",
                                             "DOORS\\SFMESS.DAT", "DOORS\\SFFILE.DAT",
                                             "DOORS\\BANK.CMD", "sfmain.dat"};
  std::vector<FoundFile> found;
  std::vector<uint16_t> codes;
  const uint64_t before = testing::DirectoryListings();
  FindFirstOfEach(patterns, found, codes);
  // "bank.cmd" is found as spelled without a listing. "SFMAIN.DAT" isn't, so DOORS is listed, and
  // that listing settles the next three names. The last is found as spelled in the drive's root,
  // so it needs none.
  EXPECT_EQ(testing::DirectoryListings() - before, 1u);
  const std::vector<uint16_t> expectedCodes = {0, kFileNotFound, 0, kFileNotFound, 0, 0};
  const std::vector<std::string> expectedNames = {"bank.cmd", "", "Sfmess.dat", "", "bank.cmd",
                                                  "sfmain.dat"};
  EXPECT_EQ(codes, expectedCodes);
  for (size_t i = 0; i < patterns.size(); ++i) EXPECT_EQ(found[i].name, expectedNames[i]) << patterns[i];
  EXPECT_EQ(found[2].size, 2u);
}

TEST_F(FindFirstTest, GivesTheLastWrittenDateAndTimePacked) {
  struct Stamp {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  // 2024 packs as 44 years after 1980, and seconds count in twos, so 31 becomes 15. 2107 is the
  // last year that fits, 127 in seven bits. The 1979 stamp loses its noon as well as its date.
  const Stamp stamps[] = {
      {2024, 3, 15, 13, 45, 31, (44 << 9) | (3 << 5) | 15, (13 << 11) | (45 << 5) | 15},
      {1980, 1, 1, 0, 0, 0, (1 << 5) | 1, 0},
      {2107, 12, 31, 23, 59, 58, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {1979, 6, 1, 12, 0, 0, (1 << 5) | 1, 0},  // before DOS's first day: that day
  };
  for (const Stamp& s : stamps) {
    struct tm local = {};
    local.tm_year = s.year - 1900;
    local.tm_mon = s.month - 1;
    local.tm_mday = s.day;
    local.tm_hour = s.hour;
    local.tm_min = s.minute;
    local.tm_sec = s.second;
    // Lets mktime work out whether daylight saving applies. The find unpacks the time as local
    // too, so the test holds in any time zone.
    local.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Sfdoors.Dat").c_str(), times, 0), 0);
    FoundFile found;
    ASSERT_EQ(FindFirst("SFDOORS.DAT", found), 0);
    EXPECT_EQ(found.date, s.date) << s.year;
    EXPECT_EQ(found.time, s.time) << s.year;
    EXPECT_EQ(found.size, 5u);
    EXPECT_EQ(found.attributes, 0);
  }
}

TEST_F(FindFirstTest, MarksDirectoriesAndReadOnlyFiles) {
  // Read-only means that no write bit is set for anyone. The mode itself is examined, so the
  // result is the same for a user who could write anyway.
  ASSERT_EQ(chmod(Path("README").c_str(), 0444), 0);
  FoundFile found;
  ASSERT_EQ(FindFirst("DOORS", found), 0);
  EXPECT_EQ(found.attributes, 0x10);
  ASSERT_EQ(FindFirst("readme", found), 0);
  EXPECT_EQ(found.attributes, 0x01);
}

}  // namespace
}  // namespace platform
