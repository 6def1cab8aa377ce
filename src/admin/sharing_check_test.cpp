// The sharing check: two sides in two processes on one local disk (each
// making its updates in processes of its own), where the door's sharing
// holds; updates lost between them (as a host with an old size loses
// them), which both sides report; a mount without locks; no second side; a
// check left behind.
#include "admin/sharing_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "platform/testing_files.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

// Runs the sharing check against a temporary directory and judges it by its result, the lines it
// reports and the files it leaves. The check reports through a plain function pointer, which can't
// carry state, so Note collects the lines in this global and SaidText searches them. SetUp must
// empty it, or a test could match lines from an earlier one.
std::vector<std::string> Said;

void Note(std::string_view line) { Said.emplace_back(line); }

// The check's files still in `directory` (VSHARE.*).
std::vector<std::string> CheckFilesIn(const std::string& directory) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("VSHARE.", 0) == 0) left.push_back(name);
  }
  return left;
}

bool SaidText(const std::string& text) {
  for (const std::string& line : Said) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class SharingCheck : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Said.clear();
    options.directory = Path("");
    options.say = Note;
  }

  SharingCheckOptions options;
};

TEST_F(SharingCheck, TwoSidesOnOneDiskFindThatLocksReachAcrossAndWritesAreSeen) {
  options.updates = 8;
  options.meetSeconds = 60;
  const std::vector<ChildEnd> ends = RunAtOnce(2, [&](int, int out) {
    platform::testing::UseRealPlatform();
    Said.clear();
    const int result = RunSharingCheck(options);
    std::string report;
    for (const std::string& line : Said) report += line + "\n";
    WriteAll(out, report + "[result " + std::to_string(result) + "]\n");
  });
  ASSERT_EQ(ends.size(), 2u);
  int firsts = 0;
  for (const ChildEnd& end : ends) {
    EXPECT_TRUE(end.exited);
    EXPECT_NE(end.output.find("[result 0]"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("Locks reach across"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("Writes under the lock are seen across: each side made 8 updates"),
              std::string::npos)
        << end.output;
    EXPECT_EQ(end.output.find("FAULT"), std::string::npos) << end.output;
    if (end.output.find("This is the first side") != std::string::npos) ++firsts;
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_THAT(CheckFilesIn(Path("")), ::testing::IsEmpty());
}

// Runs both sides at once while `spoil` changes VSHARE.CHK behind their
// backs, in place, once it holds six entries; gives each side's output.
std::vector<ChildEnd> RunBothWhileSpoiling(const SharingCheckOptions& options,
                                           const std::string& file,
                                           const std::function<void(const std::string&)>& spoil) {
  return RunAtOnce(3, [&](int index, int out) {
    if (index == 2) {
      constexpr std::uintmax_t kSpoilAt = 128 * 7;
      const auto size = [&] {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(file, error);
        return error ? 0 : bytes;
      };
      for (int i = 0; i < 2000 && size() < kSpoilAt; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      spoil(file);
      WriteAll(out, "[spoiled]\n");
      return;
    }
    platform::testing::UseRealPlatform();
    Said.clear();
    const int result = RunSharingCheck(options);
    std::string report;
    for (const std::string& line : Said) report += line + "\n";
    WriteAll(out, report + "[result " + std::to_string(result) + "]\n");
  });
}

TEST_F(SharingCheck, UpdatesLostBetweenTheSidesAreAFaultOnBothSidesAtOnce) {
  options.updates = 12;
  options.updatePauseMs = 20;  // time for the spoiling between updates
  options.meetSeconds = 60;
  struct Spoiling {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  const std::vector<Spoiling> spoilings = {
      // An old size: the last entries are gone.
      {"the file cut back", [](const std::string& f) { std::filesystem::resize_file(f, 128 * 3); }},
      // A host's entry written over another's, where it read the end to be.
      {"an entry written over",
       [](const std::string& f) {
         std::fstream file(f, std::ios::binary | std::ios::in | std::ios::out);
         std::string entry(128, '\0');
         file.seekg(128 * 5);
         file.read(entry.data(), 128);
         file.seekp(128 * 3);
         file.write(entry.data(), 128);
       }},
  };
  for (const Spoiling& s : spoilings) {
    SCOPED_TRACE(s.what);
    const auto started = std::chrono::steady_clock::now();
    const std::vector<ChildEnd> ends = RunBothWhileSpoiling(options, Path("VSHARE.CHK"), s.spoil);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NE(ends[2].output.find("[spoiled"), std::string::npos) << ends[2].output;
    for (int side = 0; side < 2; ++side) {
      const std::string& said = ends[side].output;
      EXPECT_NE(said.find("[result 4]"), std::string::npos) << said;
      EXPECT_NE(said.find("FAULT: "), std::string::npos) << said;
      EXPECT_NE(said.find("The door's sharing does NOT hold here"), std::string::npos) << said;
      EXPECT_EQ(said.find("The door's sharing holds"), std::string::npos) << said;
    }
    // Neither side waits out the other: the fault is in the file for both.
    EXPECT_LT(seconds, 30);
    EXPECT_THAT(CheckFilesIn(Path("")), ::testing::IsEmpty());
  }
}

TEST_F(SharingCheck, AMountWithoutLocksIsAFaultAndLeavesNothing) {
  platform::testing::MountWithoutLocks(true);
  EXPECT_EQ(RunSharingCheck(options), kSharingFails);
  // The very first open fails, so the check ends while meeting, before any record exists.
  EXPECT_TRUE(SaidText("cannot hold the door's locks (DOS error 50: ")) << Said.front();
  EXPECT_FALSE(Exists("VSHARE.CHK"));
}

TEST_F(SharingCheck, WithoutASecondSideNothingIsCheckedAndTheFileGoes) {
  // The first side looks every 500 ms, about 60 times here, then deletes the file itself.
  options.meetSeconds = 30;  // on the test clock
  EXPECT_EQ(RunSharingCheck(options), kSharingNotChecked);
  EXPECT_TRUE(SaidText("No second side came within 30 seconds")) << Said.back();
  EXPECT_FALSE(Exists("VSHARE.CHK"));
}

TEST_F(SharingCheck, ACheckLeftBehindIsNamedAndKept) {
  Write("VSHARE.CHK", "VSHARE2 1a 2b 3 3 6 2 1 0 0 0 0");
  EXPECT_EQ(RunSharingCheck(options), kSharingNotChecked);
  EXPECT_TRUE(SaidText("is left from a check that did not finish")) << Said.back();
  EXPECT_TRUE(Exists("VSHARE.CHK"));
}

}  // namespace
