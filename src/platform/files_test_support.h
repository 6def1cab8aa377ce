// What the file layer's tests share: a temporary drive C: that is also the
// current directory, host file helpers, and a holder process that keeps a
// file open until it is told to let go. Only tests include this header.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace platform::filetest {

inline void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HostFileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A fresh directory under /tmp that is the current directory and drive C:
// for the test; the old current directory, umask and the directory itself
// are put back or removed at the end.
class TempDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vortan-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    oldCwd_ = std::filesystem::current_path().string();
    oldUmask_ = umask(022);
    umask(oldUmask_);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    internal::ResetFiles();  // C: is where the program starts
  }

  void TearDown() override {
    internal::ResetFiles();
    umask(oldUmask_);
    if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  std::string root_;

 private:
  std::string oldCwd_;
  mode_t oldUmask_ = 022;
};

// A child process that opens a file (OpenFile with `mode`, or CreateFile
// when `create` is set), tells the parent its result and holds the handle
// until Release (or is killed). No sleeps: both sides wait on pipes.
class Holder {
 public:
  Holder(std::string_view name, uint8_t mode, bool create = false) {
    int toParent[2];
    int toChild[2];
    if (pipe(toParent) != 0 || pipe(toChild) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(toParent[0]);
      close(toChild[1]);
      int16_t handle = kNoHandle;
      const uint16_t result = create ? CreateFile(name, handle) : OpenFile(name, mode, handle);
      if (write(toParent[1], &result, sizeof result) != sizeof result) _exit(2);
      char go;
      while (read(toChild[0], &go, 1) < 0) {
      }
      _exit(0);  // closes the handle with the rest of the process
    }
    close(toParent[1]);
    close(toChild[0]);
    release_ = toChild[1];
    if (read(toParent[0], &result_, sizeof result_) != sizeof result_) {
      ADD_FAILURE() << "the holder did not answer";
    }
    close(toParent[0]);
  }

  ~Holder() { Release(); }

  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  uint16_t result() const { return result_; }
  pid_t pid() const { return pid_; }

  // Lets the child close its handle and end; returns once it has ended.
  // (A byte, not the end of the pipe: later holders inherit its write end.)
  void Release() {
    if (pid_ <= 0) return;
    if (write(release_, "x", 1) != 1) ADD_FAILURE() << "cannot release the holder";
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Ends the child with SIGKILL, so that it closes nothing itself.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(release_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  uint16_t result_ = 0xFFFF;
};

}  // namespace platform::filetest
