// What the fault tests share.
#include "fault_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "board/board_layout.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"

namespace faults {

namespace {

// Sets or clears the immutable flag; false when the file system or the
// process's privileges do not allow it.
bool SetImmutable(const std::string& path, bool on) {
  // Reading is all the flag calls need, and a file that is already immutable still opens this way,
  // while an open for writing would fail. The same path can therefore clear the flag too.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Setting replaces the file's whole set of flags, so the present ones are read first and only
  // the immutable bit is changed.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace

AccountFile ReadAccountFile(const e2e::TestBoard& board) {
  // The size counts every byte read, so a record written only in part shows in it even where the
  // parsed records would not tell.
  const std::string bytes = boardfiles::ReadHostFile(board::AccountFile(board.root));
  return {bytes.size(), e2e::ParseAccounts(bytes)};
}

void StoreAccounts(const e2e::TestBoard& board,
                   const std::vector<e2e::AccountFileRecord>& accounts) {
  std::string bytes;
  for (const e2e::AccountFileRecord& account : accounts) bytes += e2e::AccountFileBytes(account);
  // A failed assertion returns from this helper only; the calling test goes on.
  ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root), bytes));
}

e2e::AccountFileRecord Account(const std::string& name, int32_t balance) {
  e2e::AccountFileRecord account;
  account.name = name;
  account.month = 7;
  account.day = 3;
  account.year = 2026;
  // 3 July 2026 is a Friday, which is 5 counting from Sunday as 0, so the weekday agrees with the
  // date.
  account.dayOfWeek = 5;
  account.hour = 9;
  account.minute = 5;
  account.balance = balance;
  return account;
}

int64_t BalanceOf(const AccountFile& file, const std::string& name) {
  for (const e2e::AccountFileRecord& account : file.accounts) {
    if (account.name == name) return account.balance;
  }
  return -1;
}

std::vector<std::string> DoorFileLines(const e2e::TestBoard& board, int node) {
  return boardfiles::SplitDoorLines(
      boardfiles::ReadHostFile(board::NodeDoorFile(board.root, node)));
}

std::string BoardPath(const e2e::TestBoard& board, std::string_view relative) {
  return board.root + "/" + std::string(relative);
}

std::string ConsoleText(const e2e::TestBoard& board, int node) {
  return boardfiles::ReadHostFile(board::NodeConsoleFile(board.root, node));
}

void Hold(HeldFile& held, const std::string& path, uint8_t mode) {
  // Stored before the checks, so that the destructor of `held` releases the holder even when one
  // of them fails.
  held.holder = HoldFile(path, mode);
  ASSERT_GT(held.holder.pid, 0) << "the holder did not start";
  ASSERT_EQ(held.holder.openResult, 0) << "the holder could not open " << path;
}

bool MakeReadOnly(const std::string& path) {
  if (geteuid() == 0) return SetImmutable(path, true);
  return chmod(path.c_str(), 0444) == 0;
}

void MakeWritable(const std::string& path) {
  // The flag goes first: while it is set, the chmod below would be refused.
  if (geteuid() == 0) SetImmutable(path, false);
  chmod(path.c_str(), 0644);
}

void LimitFileSize(const e2e::DoorSession& door, uint64_t bytes) {
  // The kernel cuts short a write that crosses the limit and fails one that starts at it: with 100
  // bytes in the file and a limit of 130, a write of 50 puts down 30, and the next gets EFBIG.
  const rlimit limit{bytes, bytes};
  ASSERT_EQ(prlimit(door.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
}

bool LogHas(const e2e::TestBoard& board, const std::string& text) {
  for (const std::string& line : e2e::LogLines(board)) {
    // The whole line must match, so text that is only part of a longer line does not count.
    if (line == "        " + text) return true;
  }
  return false;
}

bool DoorEnded(const e2e::DoorSession& door) {
  // With WNOHANG, waitid also returns 0 when the child is still running, and si_pid then stays 0;
  // hence the zeroed struct and the test of both. WNOWAIT leaves the exit status for a later wait
  // to collect.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(door.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SleepsInAWait(pid_t pid, int ms) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    // The first field is the call's number. For a process on the CPU the file reads "running"
    // instead, the extraction fails, and the next round opens the file afresh.
    if (in >> number &&
        (number == SYS_poll || number == SYS_ppoll || number == SYS_nanosleep ||
         number == SYS_clock_nanosleep)) {
      return true;
    }
    SleepMs(5);
  }
  return false;
}

bool WaitForFile(const std::string& path, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (access(path.c_str(), F_OK) == 0) return true;
    SleepMs(20);
  }
  // Catches a file that appeared during the last sleep, and is the only look taken when `ms` is 0,
  // which makes that call a plain test for existence.
  return access(path.c_str(), F_OK) == 0;
}

}  // namespace faults
