// The retrying open against a file that another process holds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

// Another node: a child process that opens the file with `mode`, reports
// that it holds it, and lets go when told.
struct Holder {
  pid_t pid = -1;
  int tell = -1;    // parent -> child
  int answer = -1;  // child -> parent
};

char ReadByte(int fd) {
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : '?';
}

void WriteByte(int fd, char c) { ASSERT_EQ(write(fd, &c, 1), 1); }

Holder StartHolder(const std::string& path, uint8_t mode) {
  int down[2];
  int up[2];
  EXPECT_EQ(pipe(down), 0);
  EXPECT_EQ(pipe(up), 0);
  Holder holder;
  holder.pid = fork();
  if (holder.pid == 0) {
    close(down[1]);
    close(up[0]);
    int16_t handle = -1;
    char state = platform::OpenFile(path, mode, handle) == 0 ? 'h' : 'x';
    (void)!write(up[1], &state, 1);
    (void)!read(down[0], &state, 1);
    platform::CloseFile(handle);
    state = 'r';
    (void)!write(up[1], &state, 1);
    _exit(0);
  }
  close(down[0]);
  close(up[1]);
  holder.tell = down[1];
  holder.answer = up[0];
  EXPECT_EQ(ReadByte(holder.answer), 'h') << "the holder could not open " << path;
  return holder;
}

void Release(Holder& holder) {
  if (holder.pid <= 0) return;
  WriteByte(holder.tell, 'g');
  EXPECT_EQ(ReadByte(holder.answer), 'r');
  int status = 0;
  waitpid(holder.pid, &status, 0);
  close(holder.tell);
  close(holder.answer);
  holder.pid = -1;
}

class HeldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vortan-retry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "VORTAN.DAT").string();
    std::ofstream(path_) << "x";
  }
  void TearDown() override {
    Release(holder_);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string path_;
  Holder holder_;
};

TEST_F(HeldFile, BoundedOpenGivesUpAfterTenSecondsOfTheOtherProcessHolding) {
  holder_ = StartHolder(path_, 17);  // write, deny all
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const uint16_t rc = OpenHandleRetrying(path_, ShareReadDenyWrite, RetryBounded, handle);
  EXPECT_EQ(rc, 5);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(LastDosError, 5);
  EXPECT_EQ(platform::MonotonicMs() - start, 10000u);
  EXPECT_EQ(OpenMode, 2);
}

Holder* Released = nullptr;
void ReleaseHolder(void*) { Release(*Released); }

TEST_F(HeldFile, OpensOnTheAttemptAfterTheOtherProcessLetsGo) {
  holder_ = StartHolder(path_, 2);  // the account update: read-write, compatibility
  Released = &holder_;
  const uint64_t start = platform::MonotonicMs();
  pt::AtMs(start + 3000, ReleaseHolder, nullptr);
  int tries = 0;
  int16_t handle = -1;
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
    ++tries;
    handle = HandleOpen(path_.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 7);  // 0, 0.5, ... 2.5 s busy; 3 s open
  EXPECT_EQ(platform::MonotonicMs() - start, 3000u);
  EXPECT_EQ(HandleClose(handle), 0);
}

TEST_F(HeldFile, AMissingFileIsNotRetried) {
  const uint64_t start = platform::MonotonicMs();
  int16_t handle = 0;
  const std::string missing = (dir_ / "NONE.DAT").string();
  EXPECT_EQ(OpenHandleRetrying(missing, ShareReadDenyWrite, RetryBounded, handle), 2);
  EXPECT_EQ(platform::MonotonicMs(), start);
}

}  // namespace
