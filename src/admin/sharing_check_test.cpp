// The sharing check: two sides in two processes on one local disk, where
// the door's sharing holds; a mount without locks; no second side; a check
// left behind.
#include "admin/sharing_check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
  // Each side is a process with its own Said, so its report and result go back to the parent as
  // text through `out`.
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
    // Both sides say this, at different points: the second after its probe, the first when it
    // reads the final record.
    EXPECT_NE(end.output.find("Locks reach across"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("Writes under the lock are seen across: each side made 8 updates"),
              std::string::npos)
        << end.output;
    EXPECT_EQ(end.output.find("FAULT"), std::string::npos) << end.output;
    if (end.output.find("This is the first side") != std::string::npos) ++firsts;
  }
  EXPECT_EQ(firsts, 1);
  // The first to finish sees LEFT at 0 and keeps the file; the other sees 1 and deletes it.
  EXPECT_FALSE(Exists("VSHARE.CHK")) << "the check's file is left behind";
  EXPECT_FALSE(Exists("VSHARE.PRB")) << "the probe's note is left behind";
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
  // Both IDs are non-zero, so no place is free and the check must stop without changing the
  // record.
  Write("VSHARE.CHK", "VSHARE1 1a 2b 3 3 6 2 1 0 0 0 0");
  EXPECT_EQ(RunSharingCheck(options), kSharingNotChecked);
  EXPECT_TRUE(SaidText("is left from a check that did not finish")) << Said.back();
  EXPECT_TRUE(Exists("VSHARE.CHK"));
}

}  // namespace
