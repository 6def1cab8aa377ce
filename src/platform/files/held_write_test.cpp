// The held write of VORTAN_TEST_HOLD_WRITE: the first write to the named
// file waits, before anything reaches the host, until the test has opened
// the pipe and closed it; other files and later writes go straight on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "platform/testing.h"

namespace platform {
namespace {

class HeldWrite : public filetest::TempDrive {
 protected:
  void SetUp() override {
    filetest::TempDrive::SetUp();
    if (HasFatalFailure()) return;
    fifo = Path("hold.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing::SetEnv("VORTAN_TEST_HOLD_WRITE", "vortan.dat," + fifo);
  }

  uint16_t CreateAndWrite(std::string_view name, std::string_view bytes, int16_t& handle) {
    if (uint16_t code = CreateFile(name, handle)) return code;
    uint32_t written = 0;
    return WriteFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  }

  long long SizeOnDisk(const char* name) {
    struct stat st {};
    return stat(Path(name).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }

  std::string fifo;
};

TEST_F(HeldWrite, TheFirstWriteToTheNamedFileWaitsUntilThePipeIsOpenedAndClosed) {
  long long sizeWhileHeld = -2;
  std::thread test([&] {
    // The open returns once the write has reached the hold.
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    sizeWhileHeld = SizeOnDisk("VORTAN.DAT");
    if (fd >= 0) close(fd);
  });
  int16_t handle = kNoHandle;
  const uint16_t result = CreateAndWrite("VORTAN.DAT", "held", handle);
  test.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sizeWhileHeld, 0) << "the write reached the file before the test let it go";
  EXPECT_EQ(SizeOnDisk("VORTAN.DAT"), 4);

  // Held once only: the next write, and another file's, go straight on
  // (with no one at the pipe, a hold here would never end).
  uint32_t written = 0;
  EXPECT_EQ(WriteFile(handle, "more", 4, written), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(SizeOnDisk("VORTAN.DAT"), 8);
}

TEST_F(HeldWrite, OtherFilesAreNotHeld) {
  int16_t handle = kNoHandle;
  EXPECT_EQ(CreateAndWrite("VORTAN.LOG", "line", handle), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(SizeOnDisk("VORTAN.LOG"), 4);
}

}  // namespace
}  // namespace platform
