// Test support: a fresh temporary directory as drive C: and the current
// directory, with the command line emptied, and the board's files written
// and read back by their host paths (the builders' host helpers come with
// it). Only tests include this header.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles/host_files.h"
#include "cmdlog/command_line.h"
#include "platform/testing.h"
#include "support/temp_dir.h"

class BoardDirTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (HasFatalFailure()) return;
    EnterDirectory();
    MapDriveC();
    CommandLine.clear();
  }

  void TearDown() override {
    CommandLine.clear();
    TempDirTest::TearDown();
  }

  // The host path of `relative` (host separators) under drive C:.
  std::string HostPath(std::string_view relative) const { return Path(relative); }

  // Drive C:'s host directory.
  std::string Root() const { return dir_.string(); }

  // The names in the folder `relative` (host separators), in byte order.
  std::vector<std::string> Entries(std::string_view relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath(relative))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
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
