// vortan-admin check-sharing run twice at once on one local directory, as
// two hosts would run it on a shared one: one names the directory through
// --bank, the other as its operand. Both meet, both find that the locks
// reach across and that writes under the lock are seen, and the check's
// files are gone afterwards while the bank is left alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin_process.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"

namespace e2e {
namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(AdminCheckSharing, TwoRunsAtOnceOnOneDiskFindThatTheSharingHolds) {
  TestBoard board = MakeBoard();
  const std::string door = board::DoorDirectory(board.root);
  const bool bankThere = Exists(board::AccountFile(board.root));
  const std::string bankBefore = boardfiles::ReadHostFile(board::AccountFile(board.root));
  const std::vector<std::vector<std::string>> forms = {
      {"--bank", door, "check-sharing", "--meet-seconds", "60"},
      {"check-sharing", door, "--meet-seconds=60"},
  };
  std::vector<std::string> outFiles;
  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    outFiles.push_back(board.root + "/check-" + std::to_string(i) + ".out");
    pids.push_back(StartAdmin(forms[i], outFiles.back()));
  }
  int firsts = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const int code = WaitForAdmin(pids[i]);
    const std::string out = boardfiles::ReadHostFile(outFiles[i]);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("\nLocks reach across"), std::string::npos) << out;
    EXPECT_NE(out.find("\nWrites under the lock are seen across: each side made 100 updates"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("FAULT"), std::string::npos) << out;
    if (out.rfind("This is the first side of the check in " + door + ".\n", 0) == 0) ++firsts;
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_FALSE(Exists(door + "/VSHARE.CHK")) << "the check's file is left";
  EXPECT_FALSE(Exists(door + "/VSHARE.PRB")) << "the probe's note is left";
  EXPECT_EQ(Exists(board::AccountFile(board.root)), bankThere);
  EXPECT_EQ(boardfiles::ReadHostFile(board::AccountFile(board.root)), bankBefore);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
