// Test support: a fresh temporary directory as drive C: and the current
// directory, the command line emptied, and the board's files written and
// read back by their host paths. Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "boardfiles/host_files.h"
#include "cmdlog/command_line.h"
#include "platform/testing.h"

class BoardDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = boardfiles::MakeTempDirectory("vortanhost");
    ASSERT_FALSE(root_.empty());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    platform::testing::SetEnv("VORTAN_DRIVE_C", root_);
    CommandLine.clear();
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    boardfiles::RemoveTree(root_);
    CommandLine.clear();
  }

  // The host path of `relative` (host separators) under drive C:.
  std::string HostPath(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
  }

  void Write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path path = HostPath(relative);
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(boardfiles::WriteHostFile(path.string(), bytes));
  }

  std::string Read(std::string_view relative) const {
    return boardfiles::ReadHostFile(HostPath(relative));
  }

  bool Exists(std::string_view relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(HostPath(relative)));
  }

  void MakeDirectory(std::string_view relative) const {
    std::filesystem::create_directories(HostPath(relative));
  }

  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::filesystem::path previous_;
};

// Runs `body`, which must end the program, and gives the exit code.
template <typename Body>
int ExitCodeOf(Body body) {
  try {
    body();
  } catch (const platform::testing::ProgramEnded& ended) {
    return ended.code;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}
