// vortan-admin check-sharing run twice at once on one local directory, as
// two hosts would run it on a shared one: one names the directory through
// --bank, the other as its operand. Both meet, both find that the locks
// reach across and that writes under the lock are seen, and the check's
// files are gone afterwards while the bank is left alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"

extern char** environ;

namespace e2e {
namespace {

constexpr const char* kAdminProgram = VORTAN_ADMIN_PROGRAM;

// Starts vortan-admin with `args`, its standard output and error in
// `outFile`; gives its process id, or -1.
pid_t StartAdmin(const std::vector<std::string>& args, const std::string& outFile) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kAdminProgram));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kAdminProgram, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return spawned == 0 ? pid : -1;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int WaitForExit(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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
    const int code = WaitForExit(pids[i]);
    const std::string out = boardfiles::ReadHostFile(outFiles[i]);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("\nLocks reach across"), std::string::npos) << out;
    EXPECT_NE(out.find("\nWrites under the lock are seen across: each side made 20 updates"),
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
