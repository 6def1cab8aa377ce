// The handle services on real files: open, create, read, write, seek,
// region locks, devices and the extended error.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/wait.h"

namespace platform {
namespace {


// Fixture for tests that work a temporary drive from two sides: the handle services take DOS
// names, while Write, Read, Path and Exists reach the host files directly and by exact spelling. A
// test sets up a file on one side and checks it on the other, so a service's own report is not the
// sole evidence. The helpers below wrap the service calls and check or pass on the result codes.
class Files : public filetest::TempDrive {
 protected:
  // Opens `name`, failing the test when it cannot.
  int16_t Open(std::string_view name, uint8_t mode) {
    int16_t handle = kNoHandle;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failure the test goes on with the handle the refused open left.
    EXPECT_EQ(OpenFile(name, mode, handle), 0) << name;
    return handle;
  }

  // Reads from the handle's current pointer, so callers that have just written must seek back
  // first. The buffer is small on purpose of the loop: "0123456789" comes as 7 bytes, then 3, then
  // 0, which ends it. An error ends it too and shows as a text that is too short.
  std::string ReadAll(int16_t handle) {
    std::string text;
    char buffer[7];
    uint32_t got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, got) == 0 && got > 0) text.append(buffer, got);
    return text;
  }

  // Gives just the result code; tests that check the count call WriteFile themselves. An empty
  // `bytes` is a write of length 0, which sets the file's length to the pointer instead of doing
  // nothing.
  uint16_t WriteBytes(int16_t handle, std::string_view bytes) {
    uint32_t written = 0;
    return WriteFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  }

  // A seek of 0 from the current position (method 1) reports the pointer without moving it, so it
  // can be called between any two steps.
  uint32_t Position(int16_t handle) {
    uint32_t position = 0;
    EXPECT_EQ(SeekFile(handle, 0, 1, position), 0);
    return position;
  }
};

TEST_F(Files, CreateWriteSeekAndReadBack) {
  // Fixes the mask so the mode checked below does not depend on the environment: 0666 without the
  // bits of 027 is 0640.
  umask(027);
  int16_t handle = kNoHandle;
  ASSERT_EQ(CreateFile("Vortan.Dat", handle), 0);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(WriteBytes(handle, "0123456789"), 0);
  uint32_t position = 0;
  // The write left the pointer at 10; without this seek ReadAll would start at the end and return
  // nothing.
  EXPECT_EQ(SeekFile(handle, 0, 0, position), 0);
  EXPECT_EQ(ReadAll(handle), "0123456789");
  EXPECT_EQ(CloseFile(handle), 0);

  EXPECT_EQ(Read("Vortan.Dat"), "0123456789");
  struct stat st;
  ASSERT_EQ(stat(Path("Vortan.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask
}

TEST_F(Files, CreateEmptiesTheFileFoundInAnyCase) {
  Write("vortan.dat", "old records");
  int16_t handle = kNoHandle;
  ASSERT_EQ(CreateFile("VORTAN.DAT", handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Read("vortan.dat"), "");
  // A host directory that tells case apart could hold both spellings, so the missing upper-case
  // entry shows that the create reused the file it found.
  EXPECT_FALSE(Exists("VORTAN.DAT"));
}

// An open takes the name as spelled when the directory holds it, and
// otherwise the entry that differs only in case, as the directory holds it
// at that open: another node's rename or create in between is seen.
TEST_F(Files, OpenFindsTheEntryInAnyCaseAsTheDirectoryHoldsItNow) {
  // The steps run in order on one directory and each builds on what the earlier ones left, so they
  // cannot be reordered or dropped singly.
  struct Step {
    const char* what;
    std::function<void()> change;  // what another node does before the open
    uint16_t code;
    const char* contents;          // what the open reads
  };
  // The closure keeps the two pointers, not copies of the text, which is enough for the literals
  // passed here. A failed ASSERT inside it leaves the closure alone; the test carries on with the
  // open.
  auto move = [this](const char* from, const char* to) {
    return [this, from, to] { ASSERT_EQ(rename(Path(from).c_str(), Path(to).c_str()), 0); };
  };
  // After the third step the directory holds "Vortan.Dat" (lower) and "vortan.DAT" (second); 'V'
  // sorts before 'v' in byte order, so the first is taken. The exact spelling then wins while it
  // exists. A dangling link of that spelling still counts as the entry, so the open fails rather
  // than falling back to "Vortan.Dat".
  const Step steps[] = {
      {"only another case", [this] { Write("vortan.dat", "lower"); }, 0, "lower"},
      {"renamed to a third case", move("vortan.dat", "Vortan.Dat"), 0, "lower"},
      {"the first of two in byte order", [this] { Write("vortan.DAT", "second"); }, 0, "lower"},
      {"the exact spelling made", [this] { Write("VORTAN.DAT", "exact"); }, 0, "exact"},
      {"the exact spelling gone", [this] { ASSERT_EQ(unlink(Path("VORTAN.DAT").c_str()), 0); },
       0, "lower"},
      {"the exact spelling a dangling link",
       [this] { ASSERT_EQ(symlink("NOWHERE", Path("VORTAN.DAT").c_str()), 0); }, kFileNotFound,
       ""},
      {"every spelling gone",
       [this] {
         // "VORTAN.DAT" is the dangling link by now; unlink removes the link itself and does not
         // need its target.
         for (const char* name : {"VORTAN.DAT", "Vortan.Dat", "vortan.DAT"}) {
           ASSERT_EQ(unlink(Path(name).c_str()), 0);
         }
       },
       kFileNotFound, ""},
  };
  for (const Step& step : steps) {
    step.change();
    int16_t handle = kNoHandle;
    EXPECT_EQ(OpenFile("VORTAN.DAT", 0x40, handle), step.code) << step.what;
    // A refused open gives no handle, so there is nothing to read or close.
    if (step.code != 0) continue;
    EXPECT_EQ(ReadAll(handle), step.contents) << step.what;
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

// The same for each directory on the way.
TEST_F(Files, OpenFindsEachDirectoryOnTheWayInAnyCaseAsItIsNow) {
  struct Step {
    const char* what;
    std::function<void()> change;  // what another node does before the open
    uint16_t code;
    const char* contents;
  };
  // The file inside is in lower case while the open asks for "Vortan.Dat", so each successful step
  // matches the file name across case as well as the directory's.
  auto make = [this](const char* directory, const char* contents) {
    return [this, directory, contents] {
      ASSERT_EQ(mkdir(Path(directory).c_str(), 0777), 0);
      Write(std::string(directory) + "/vortan.dat", contents);
    };
  };
  auto remove = [this](const char* directory) {
    return [this, directory] { std::filesystem::remove_all(Path(directory)); };
  };
  // "doors" becomes "DOORS" in the third step and stays until the last one. "Doors" is preferred
  // while it is a directory, and the open returns to "DOORS" once it is removed. A file or a
  // dangling link spelled "Doors" hides "DOORS", and the open gives kPathNotFound.
  const Step steps[] = {
      {"no such directory", [] {}, kPathNotFound, ""},
      {"the directory in another case", make("doors", "lower"), 0, "lower"},
      {"renamed to a third case",
       [this] { ASSERT_EQ(rename(Path("doors").c_str(), Path("DOORS").c_str()), 0); }, 0,
       "lower"},
      {"the exact spelling made", make("Doors", "exact"), 0, "exact"},
      {"the exact spelling gone", remove("Doors"), 0, "lower"},
      {"the exact spelling a file", [this] { Write("Doors", ""); }, kPathNotFound, ""},
      {"the exact spelling a dangling link",
       [this] {
         // "Doors" is still the plain file from the step before, and symlink fails on a name that
         // exists.
         ASSERT_EQ(unlink(Path("Doors").c_str()), 0);
         ASSERT_EQ(symlink("NOWHERE", Path("Doors").c_str()), 0);
       },
       kPathNotFound, ""},
      {"every spelling gone",
       [this, remove] {
         // Two entries remain here: the link "Doors" and the directory "DOORS". `remove` just
         // builds a closure, so the second pair of parentheses is what deletes the directory.
         ASSERT_EQ(unlink(Path("Doors").c_str()), 0);
         remove("DOORS")();
       },
       kPathNotFound, ""},
  };
  for (const Step& step : steps) {
    step.change();
    int16_t handle = kNoHandle;
    EXPECT_EQ(OpenFile("Doors\\Vortan.Dat", 0x40, handle), step.code) << step.what;
    if (step.code != 0) continue;
    EXPECT_EQ(ReadAll(handle), step.contents) << step.what;
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(Files, CreateNewRefusesAnExistingFile) {
  Write("log.txt", "first line");
  int16_t handle = kNoHandle;
  // The existing file differs in case from the name asked for, and that is enough to refuse the
  // create.
  EXPECT_EQ(CreateNewFile("LOG.TXT", handle), kFileExists);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(ExtendedError(), kFileExists);
  EXPECT_EQ(Read("log.txt"), "first line");
  ASSERT_EQ(CreateNewFile("NEW.TXT", handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_TRUE(Exists("NEW.TXT"));
}

TEST_F(Files, OpenFailuresGiveTheirDosCodes) {
  ASSERT_EQ(mkdir(Path("DOORS").c_str(), 0777), 0);
  Write("data.txt", "x");
  struct Case {
    std::string_view name;
    uint8_t mode;
    uint16_t code;
  };
  // A missing last part gives kFileNotFound; a directory on the way that is missing or is a file
  // gives kPathNotFound, as does a drive that is not there. The explicit length 9 keeps the zero
  // character inside the name, where a plain literal would end at "DATA".
  const Case cases[] = {
      {"MISSING.DAT", 0, kFileNotFound},
      {"NOSUCH\\VORTAN.DAT", 0, kPathNotFound},
      {"DATA.TXT\\VORTAN.DAT", 0, kPathNotFound},
      {"Q:\\VORTAN.DAT", 0, kPathNotFound},
      {std::string_view("DATA\0.TXT", 9), 0, kPathNotFound},
      {"DOORS", 2, kAccessDenied},  // a directory is not a file
      {"DOORS", 0, kAccessDenied},
      {"DATA.TXT", 3, kAccessCodeInvalid},     // no such access
      {"DATA.TXT", 0x50, kAccessCodeInvalid},  // no such sharing mode
  };
  for (const Case& c : cases) {
    // Starts at a value no failed open should leave, so the check below shows that the service
    // itself resets the handle.
    int16_t handle = 99;
    EXPECT_EQ(OpenFile(c.name, c.mode, handle), c.code) << c.name;
    EXPECT_EQ(handle, kNoHandle);
    EXPECT_EQ(ExtendedError(), c.code) << c.name;
  }
}

TEST_F(Files, TheAccessModeIsEnforcedOnEachHandle) {
  Write("data.txt", "abc");
  // 64 and 65 are read and write access with deny-none sharing (0x40); a stricter mode on either
  // would refuse the second open.
  const int16_t reader = Open("DATA.TXT", 64);
  const int16_t writer = Open("DATA.TXT", 65);
  char buffer[4];
  uint32_t got = 9;
  EXPECT_EQ(ReadFile(writer, buffer, sizeof buffer, got), kAccessDenied);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ExtendedError(), kAccessDenied);
  EXPECT_EQ(WriteBytes(reader, "x"), kAccessDenied);
  EXPECT_EQ(WriteBytes(writer, "XY"), 0);
  // The reader's refused write changed neither the file nor its pointer, so it reads from 0 and
  // sees the other handle's two bytes over "abc".
  EXPECT_EQ(ReadAll(reader), "XYc");
  EXPECT_EQ(CloseFile(reader), 0);
  EXPECT_EQ(CloseFile(writer), 0);
}

// Each handle has a file pointer of its own, which only its own reads,
// writes and seeks move; the length a seek from the end starts at is the
// file's at that seek, whoever wrote it (another node's writes included).
TEST_F(Files, EachHandleMovesOnlyItsOwnFilePointer) {
  Write("data.txt", "0123456789");
  const int16_t one = Open("DATA.TXT", 0x42);  // read-write, deny-none
  const int16_t two = Open("DATA.TXT", 0x42);
  char buffer[4] = {};
  uint32_t got = 0;
  ASSERT_EQ(ReadFile(one, buffer, 3, got), 0);
  EXPECT_EQ(std::string(buffer, got), "012");
  EXPECT_EQ(Position(one), 3u);
  EXPECT_EQ(Position(two), 0u);
  EXPECT_EQ(WriteBytes(two, "ab"), 0);
  EXPECT_EQ(Position(two), 2u);
  EXPECT_EQ(Position(one), 3u);
  ASSERT_EQ(ReadFile(one, buffer, 2, got), 0);
  EXPECT_EQ(std::string(buffer, got), "34");
  Write("data.txt", "0123456789ABCDEF");  // written behind the handles' backs
  uint32_t position = 0;
  // The end is now 16, not the 10 found at the open, so two back from it is 14 and the read of 4
  // below gets the last 2 bytes.
  ASSERT_EQ(SeekFile(two, -2, 2, position), 0);
  EXPECT_EQ(position, 14u);
  ASSERT_EQ(ReadFile(two, buffer, 4, got), 0);
  EXPECT_EQ(std::string(buffer, got), "EF");
  EXPECT_EQ(Position(one), 5u);
  ASSERT_EQ(SeekFile(one, 20, 0, position), 0);  // past the end, as DOS allows
  // Byte 20 is written in a file of 16, so bytes 16 to 19 are filled with zeros and the length
  // becomes 21.
  EXPECT_EQ(WriteBytes(one, "Z"), 0);
  EXPECT_EQ(Read("data.txt"), std::string("0123456789ABCDEF") + std::string(4, '\0') + "Z");
  ASSERT_EQ(SeekFile(one, 3, 0, position), 0);
  EXPECT_EQ(WriteBytes(one, ""), 0);  // a write of nothing cuts the file there
  EXPECT_EQ(Read("data.txt"), "012");
  // From 3, four back would be -1, before the start of the file.
  EXPECT_EQ(SeekFile(one, -4, 1, position), kSeekError);
  EXPECT_EQ(Position(one), 3u);  // a failed seek leaves the pointer
  EXPECT_EQ(CloseFile(one), 0);
  EXPECT_EQ(CloseFile(two), 0);
}

TEST_F(Files, AClosedHandleIsInvalid) {
  Write("data.txt", "abc");
  const int16_t handle = Open("DATA.TXT", 0);
  ASSERT_EQ(CloseFile(handle), 0);
  char buffer[4];
  uint32_t count = 0;
  EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, count), kHandleInvalid);
  EXPECT_EQ(WriteFile(handle, buffer, 1, count), kHandleInvalid);
  EXPECT_EQ(SeekFile(handle, 0, 0, count), kHandleInvalid);
  EXPECT_EQ(LockFileRegion(handle, false, 0, 1), kHandleInvalid);
  EXPECT_EQ(CloseFile(handle), kHandleInvalid);
  EXPECT_EQ(CloseFile(kNoHandle), kHandleInvalid);
  // The highest handle is 254, so the check has to cover numbers beyond the table as well as
  // closed entries in it.
  EXPECT_EQ(CloseFile(300), kHandleInvalid);
}

TEST_F(Files, TheHandleTableHoldsWhatFiles255Held) {
  // NUL can be opened again and again in mode 2, while a second such open of a real file would be
  // a sharing violation long before the table was full.
  int opened = 0;
  int16_t handle = kNoHandle;
  uint16_t result = 0;
  while ((result = OpenFile("NUL", 2, handle)) == 0) ++opened;
  EXPECT_EQ(result, kTooManyOpenFiles);
  EXPECT_EQ(opened, 250);  // handles 5 to 254
  // Frees one entry in the middle of a full table; the next open has to find that one, not just
  // count upwards.
  ASSERT_EQ(CloseFile(100), 0);
  EXPECT_EQ(OpenFile("NUL", 2, handle), 0);
  EXPECT_EQ(handle, 100);
}

TEST_F(Files, SeekMovesThePositionByEachMethod) {
  Write("data.txt", std::string(100, 'x'));
  const int16_t handle = Open("DATA.TXT", 2);
  struct Case {
    int32_t offset;
    uint8_t method;
    uint16_t code;
    uint32_t position;  // after the seek
  };
  // Each case starts where the one before ended: 10, then 15, 12, 100, 99 and 150, which is past
  // the end and allowed. From 150, -151 gives -1 and is refused, and both failures leave the
  // pointer at 150.
  const Case cases[] = {
      {10, 0, 0, 10},  {5, 1, 0, 15},  {-3, 1, 0, 12},     {0, 2, 0, 100},
      {-1, 2, 0, 99},  {50, 2, 0, 150},
      {-151, 1, kSeekError, 150},     // before the start
      {0, 3, kFunctionInvalid, 150},  // no such method
  };
  for (const Case& c : cases) {
    uint32_t position = 0;
    EXPECT_EQ(SeekFile(handle, c.offset, c.method, position), c.code)
        << c.offset << " by " << int{c.method};
    EXPECT_EQ(Position(handle), c.position) << c.offset << " by " << int{c.method};
  }
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(Files, AWriteOfNothingCutsOrExtendsTheFileAtThePosition) {
  Write("data.txt", "0123456789");
  const int16_t handle = Open("DATA.TXT", 2);
  uint32_t position = 0;
  ASSERT_EQ(SeekFile(handle, 4, 0, position), 0);
  EXPECT_EQ(WriteBytes(handle, ""), 0);
  EXPECT_EQ(Read("data.txt"), "0123");
  // The file is now 4 bytes long, so setting its length at 6 adds two zero bytes. The expected
  // string needs its explicit length, as it would otherwise stop at the first zero.
  ASSERT_EQ(SeekFile(handle, 6, 0, position), 0);
  EXPECT_EQ(WriteBytes(handle, ""), 0);
  EXPECT_EQ(Read("data.txt"), std::string("0123\0\0", 6));
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(Files, AWriteTheDiskTakesOnlyInPartIsUndone) {
  Write("data.txt", "AAAAAAAA");
  const int16_t handle = Open("DATA.TXT", 2);
  uint32_t position = 0;
  ASSERT_EQ(SeekFile(handle, 2, 0, position), 0);
  // With room for three of the ten bytes, a write left half done would give "AABBBAAA". The undo
  // must restore the bytes, the length and the pointer, and report 0 written.
  testing::DiskFullAfter(3);
  uint32_t written = 9;
  EXPECT_EQ(WriteFile(handle, "BBBBBBBBBB", 10, written), kWriteFault);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(ExtendedError(), kWriteFault);
  EXPECT_EQ(Read("data.txt"), "AAAAAAAA");
  EXPECT_EQ(Position(handle), 2u);
  testing::DiskHasRoom();
  // Goes in at 2 without a new seek, which shows that the handle still works and that its pointer
  // came through the failure.
  EXPECT_EQ(WriteBytes(handle, "BB"), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Read("data.txt"), "AABBAAAA");
}

// A handle whose claim denies writing to all others knows, within its
// open, the length it has found: it follows its own writes and cuts, and a
// write that fails is undone to the bytes and the length the file holds.
TEST_F(Files, ASoleWriterMeasuresByWhatItsOwnOpenDid) {
  Write("data.txt", "AAAAAAAA");
  const int16_t handle = Open("DATA.TXT", kOpenReadWrite);  // compatibility: deny-all
  char bytes[16];
  uint32_t got = 0;
  // Asking for 16 and getting 8 meets the end of the file, so the handle can know its length from
  // here on.
  ASSERT_EQ(ReadFile(handle, bytes, sizeof bytes, got), 0);
  ASSERT_EQ(got, 8u);
  uint32_t position = 0;
  ASSERT_EQ(SeekFile(handle, 2, 0, position), 0);
  ASSERT_EQ(WriteBytes(handle, "BB"), 0);
  // Back to 0 so that the failing write covers the "BB" just written: the undo must return
  // "AABBAAAA", not the eight A's read at the start.
  ASSERT_EQ(SeekFile(handle, 0, 0, position), 0);
  testing::DiskFullAfter(3);
  EXPECT_EQ(WriteBytes(handle, "CCCCCCCCCC"), kWriteFault);
  testing::DiskHasRoom();
  EXPECT_EQ(Read("data.txt"), "AABBAAAA");

  // The failed write would have reached 10; the end must still be 8. The seeks from the end that
  // follow check the length after each change: 8 + 2 is 10, a cut at 5 gives 5, and one byte
  // written at 7 gives 8.
  ASSERT_EQ(SeekFile(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 8u);
  ASSERT_EQ(WriteBytes(handle, "DD"), 0);
  ASSERT_EQ(SeekFile(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(SeekFile(handle, 5, 0, position), 0);
  ASSERT_EQ(WriteBytes(handle, ""), 0);
  ASSERT_EQ(SeekFile(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 5u);
  ASSERT_EQ(SeekFile(handle, 7, 0, position), 0);
  ASSERT_EQ(WriteBytes(handle, "E"), 0);
  ASSERT_EQ(SeekFile(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 8u);
  // A write over the cut-off bytes undoes to what the file holds now.
  ASSERT_EQ(SeekFile(handle, 3, 0, position), 0);
  // Two F's fit, over bytes 3 and 4, before the disk is full. Bytes 5 and 6 held A's before the
  // cut and are zeros since, so an undo from older contents would show in the final comparison.
  testing::DiskFullAfter(2);
  EXPECT_EQ(WriteBytes(handle, "FFFFFFFF"), kWriteFault);
  testing::DiskHasRoom();
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(Read("data.txt"), std::string("AABBA\0\0E", 8));
}

// Handles that share writing learn nothing: each length is the file's now.
TEST_F(Files, HandlesThatShareWritingSeeEachOthersWrites) {
  Write("data.txt", "AAAA");
  const int16_t first = Open("DATA.TXT", 0x42);  // read-write, deny-none
  const int16_t second = Open("DATA.TXT", 0x42);
  EXPECT_EQ(ReadAll(first), "AAAA");
  uint32_t position = 0;
  ASSERT_EQ(SeekFile(second, 0, 2, position), 0);
  ASSERT_EQ(WriteBytes(second, "BB"), 0);
  // `first` has already read to an end at 4; the answer must nevertheless be 6, which a remembered
  // length would miss.
  ASSERT_EQ(SeekFile(first, 0, 2, position), 0);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(SeekFile(first, 0, 0, position), 0);
  EXPECT_EQ(ReadAll(first), "AAAABB");
  EXPECT_EQ(CloseFile(first), 0);
  EXPECT_EQ(CloseFile(second), 0);
}

TEST_F(Files, AWritePastTheFileSizeLimitIsUndone) {
  Write("data.txt", std::string(100, 'r'));
  // The limit is the whole process's: the write runs in a child.
  const pid_t child = fork();
  if (child == 0) {
    // By default this signal kills a process that writes past its limit. Ignored, it lets the
    // write fail with an error that the service can turn into kWriteFault.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers just the soft limit; the hard one keeps the value getrlimit read.
    limit.rlim_cur = 150;
    setrlimit(RLIMIT_FSIZE, &limit);
    int16_t handle = kNoHandle;
    // A failed expectation in the child would not reach the parent's test, so each step has its
    // own exit code. _exit also ends the child without running the fixture's teardown there.
    if (OpenFile("DATA.TXT", 2, handle) != 0) _exit(1);
    uint32_t position = 0;
    if (SeekFile(handle, 0, 2, position) != 0) _exit(2);
    const std::string record(100, 'w');
    uint32_t written = 0;
    // The record would run from 100 to 200 with the limit at 150, so the host can take 50 bytes at
    // most. They must be undone, with 0 reported and the pointer back at 100.
    if (WriteFile(handle, record.data(), 100, written) != kWriteFault || written != 0) _exit(3);
    if (SeekFile(handle, 0, 1, position) != 0 || position != 100) _exit(4);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a normal exit from death by a signal, for which the exit code below would mean nothing.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("data.txt"), std::string(100, 'r'));
}

TEST_F(Files, RegionLocksConflictBetweenHandles) {
  Write("data.txt", std::string(100, 'x'));
  const int16_t first = Open("DATA.TXT", 66);  // read-write, deny none
  const int16_t second = Open("DATA.TXT", 66);
  // Locks bytes 10 to 29; `false` locks and `true` unlocks. The second handle is therefore refused
  // byte 29 but may take 30 onwards.
  EXPECT_EQ(LockFileRegion(first, false, 10, 20), 0);
  EXPECT_EQ(LockFileRegion(second, false, 29, 1), kLockViolation);
  EXPECT_EQ(ExtendedError(), kLockViolation);
  EXPECT_EQ(LockFileRegion(second, false, 30, 5), 0);
  EXPECT_EQ(LockFileRegion(first, false, 15, 2), kLockViolation);  // overlaps its own lock
  EXPECT_EQ(LockFileRegion(first, true, 10, 5), kLockViolation);   // not the region as locked
  EXPECT_EQ(LockFileRegion(first, true, 10, 20), 0);
  // Succeeds once the first handle has unlocked exactly what it locked, and ends just short of the
  // second handle's own lock at 30.
  EXPECT_EQ(LockFileRegion(second, false, 10, 20), 0);
  EXPECT_EQ(CloseFile(first), 0);
  EXPECT_EQ(CloseFile(second), 0);
}

TEST_F(Files, NulSwallowsWritesAndReadsNothingInAnyDirectory) {
  ASSERT_EQ(mkdir(Path("DOORS").c_str(), 0777), 0);
  // The device is recognised whatever the case, extension or directory, so none of these opens
  // makes a file.
  for (std::string_view name : {"NUL", "nul.txt", "DOORS\\NUL.LOG", "C:\\doors\\Nul"}) {
    int16_t handle = kNoHandle;
    ASSERT_EQ(OpenFile(name, 2, handle), 0) << name;
    EXPECT_EQ(WriteBytes(handle, "vanishes"), 0);
    char buffer[4];
    uint32_t got = 9;
    EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(CloseFile(handle), 0);
  }
  int16_t handle = kNoHandle;
  // The directory before a device name still has to exist.
  EXPECT_EQ(OpenFile("NOSUCH\\NUL", 2, handle), kPathNotFound);
  EXPECT_EQ(CreateFile("NUL.DAT", handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_FALSE(Exists("NUL.DAT"));
  EXPECT_FALSE(Exists("nul.txt"));
}

TEST_F(Files, ConWritesToTheConsoleAndReadsALine) {
  // Discards output left from earlier, so that the next take returns this test's text alone.
  testing::TakeConsoleOutput();
  int16_t handle = kNoHandle;
  ASSERT_EQ(OpenFile("con.txt", 2, handle), 0);
  EXPECT_EQ(WriteBytes(handle, "Hello\r\n"), 0);
  EXPECT_EQ(testing::TakeConsoleOutput(), "Hello\r\n");
  // Handle 1 is standard output and needs no open.
  EXPECT_EQ(WriteBytes(1, "standard"), 0);
  EXPECT_EQ(testing::TakeConsoleOutput(), "standard");

  // The typed line comes back with a line feed added after its carriage return, six bytes in all.
  // The first read takes three, and the rest waits for the next one, which asks for 4 and gets 3.
  testing::PushLine("BANK\r");
  char buffer[4];
  uint32_t got = 0;
  ASSERT_EQ(ReadFile(handle, buffer, 3, got), 0);
  EXPECT_EQ(std::string(buffer, got), "BAN");
  ASSERT_EQ(ReadFile(handle, buffer, 4, got), 0);
  EXPECT_EQ(std::string(buffer, got), "K\r\n");
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_FALSE(Exists("con.txt"));
}

// Kept outside the test because the hook is a plain function without arguments and has nowhere
// else to count.
int ServiceCalls = 0;
void CountService() { ++ServiceCalls; }

TEST_F(Files, EveryCallPassesTheServicePoint) {
  Write("data.txt", "abc");
  int16_t handle = Open("DATA.TXT", 2);
  SetServiceHook(CountService);
  char buffer[4];
  uint32_t count = 0;
  FoundFile found;
  std::string path;
  struct Step {
    const char* name;
    std::function<void()> call;
  };
  // Many of these calls are meant to fail on missing names, since the service point is passed
  // whatever the result. CloseFile stands last because the earlier steps use the handle.
  const Step steps[] = {
      {"ReadFile", [&] { ReadFile(handle, buffer, 1, count); }},
      {"WriteFile", [&] { WriteFile(handle, "x", 1, count); }},
      {"SeekFile", [&] { SeekFile(handle, 0, 0, count); }},
      {"LockFileRegion", [&] { LockFileRegion(handle, false, 0, 1); }},
      {"ExtendedError", [&] { ExtendedError(); }},
      {"FindFirst", [&] { FindFirst("*.TXT", found); }},
      {"ResolveName", [&] { ResolveName("DATA.TXT", path); }},
      {"IsSymbolicLink", [&] { IsSymbolicLink("DATA.TXT"); }},
      {"ReplaceHeldFile", [&] { bool replaced; ReplaceHeldFile(handle, "$$$", "y", replaced); }},
      {"RenameFile", [&] { RenameFile("MISSING", "OTHER"); }},
      {"DeleteFile", [&] { DeleteFile("MISSING"); }},
      {"OpenFile", [&] { int16_t h; OpenFile("MISSING", 0, h); }},
      {"CreateFile", [&] { int16_t h; CreateFile("NOSUCH\\NEW", h); }},
      {"CreateNewFile", [&] { int16_t h; CreateNewFile("DATA.TXT", h); }},
      {"CurrentDirectory", [&] { CurrentDirectory(); }},
      {"DosVersion", [&] { DosVersion(); }},
      {"CloseFile", [&] { CloseFile(handle); }},
  };
  for (const Step& step : steps) {
    const int before = ServiceCalls;
    step.call();
    // At least one more, not exactly one, as a service may pass the point several times in a call.
    EXPECT_GE(ServiceCalls, before + 1) << step.name;
  }
  // The hook outlives the test unless it is cleared, and later tests would go on counting.
  SetServiceHook(nullptr);
}

struct VersionCase {
  const char* setting;  // nullptr: not set
  // Major version in the high byte, minor in the low: "2.11" is 2 and 11, so 0x020B.
  uint16_t version;
};

TEST(DosVersion, Is330UnlessTheTestSettingSaysOtherwise) {
  // A single minor digit counts as tens, so "3.3" is 3.30 (0x031E), and a major number alone has
  // minor 0. Text that does not parse, "3." included, gives the default 3.30.
  const VersionCase cases[] = {
      {nullptr, 0x031E}, {"2.11", 0x020B}, {"3.3", 0x031E}, {"5.00", 0x0500},
      {"6", 0x0600},     {"junk", 0x031E}, {"3.", 0x031E},  {"", 0x031E},
  };
  for (const VersionCase& c : cases) {
    if (c.setting == nullptr) {
      testing::UnsetEnv("VORTAN_TEST_DOS_VERSION");
    } else {
      testing::SetEnv("VORTAN_TEST_DOS_VERSION", c.setting);
    }
    // The setting changes between calls in one process, so the version has to be worked out at
    // each call and cannot be kept from the first.
    EXPECT_EQ(DosVersion(), c.version) << (c.setting ? c.setting : "(not set)");
  }
}

}  // namespace
}  // namespace platform
