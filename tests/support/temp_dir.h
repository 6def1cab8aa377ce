// Test support: a fresh directory under the host's temporary directory for
// each test, removed with everything in it when the test ends, with its
// files written and read back by host path, and drive C: or the current
// directory set inside it for the rest of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TempDirTest : public ::testing::Test {
 protected:
  // Makes the directory. The current directory and the umask the test
  // began with come back at TearDown, whatever the test changed.
  void SetUp() override;
  void TearDown() override;

  // The host path of `relative` (host separators) in the directory.
  std::string Path(std::string_view relative) const;

  // Writes `bytes` as the whole file `relative`, making its folders; a
  // refusal of the host is a test failure.
  void Write(std::string_view relative, std::string_view bytes) const;

  // The whole file `relative`; "" when it cannot be read.
  std::string Read(std::string_view relative) const;

  // Whether `relative` names anything, a dangling symbolic link included.
  bool Exists(std::string_view relative) const;

  // The host's number for the file `relative` (its inode), 0 when there is
  // none: a new file that takes the name has a new number.
  uint64_t InodeOf(std::string_view relative) const;

  // Makes the folder `relative` and those above it.
  void MakeDirectory(std::string_view relative) const;

  // `relative` ("" for the directory itself) as the current directory, or
  // as drive C: (VORTAN_DRIVE_C), for the rest of the test.
  void EnterDirectory(std::string_view relative = "") const;
  void MapDriveC(std::string_view relative = "") const;

  std::filesystem::path dir_;

 private:
  std::filesystem::path oldCwd_;
  unsigned oldUmask_ = 022;
};
