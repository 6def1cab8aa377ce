// The temporary directory of each test, made and removed with the
// builders' host helpers.
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <system_error>

#include "boardfiles/host_files.h"
#include "platform/testing.h"

// Gives each test its own directory and puts the process back as it was afterwards. SetUp notes
// the current directory and the umask before it makes the directory, so TearDown has them even
// when the making fails. The helpers resolve their relative names through Path and so work under
// dir_.
void TempDirTest::SetUp() {
  oldCwd_ = std::filesystem::current_path();
  // The umask can only be read by setting one, so 022 stands for a moment and the old mask goes
  // straight back.
  oldUmask_ = umask(022);
  umask(static_cast<mode_t>(oldUmask_));
  dir_ = boardfiles::MakeTempDirectory("vortan-");
  ASSERT_FALSE(dir_.empty()) << "no temporary directory";
}

void TempDirTest::TearDown() {
  umask(static_cast<mode_t>(oldUmask_));
  std::error_code error;
  // The way back comes before RemoveTree, as the test may still stand in the directory to be
  // removed. With the error_code a refusal does not throw, so the removal still runs.
  std::filesystem::current_path(oldCwd_, error);
  if (error) ADD_FAILURE() << "cannot go back to " << oldCwd_;
  if (!dir_.empty()) boardfiles::RemoveTree(dir_.string());
}

std::string TempDirTest::Path(std::string_view relative) const {
  return dir_.string() + "/" + std::string(relative);
}

void TempDirTest::Write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  // A failed ASSERT ends Write alone; the calling test goes on.
  ASSERT_TRUE(boardfiles::WriteHostFile(path.string(), bytes)) << "cannot write " << path;
}

std::string TempDirTest::Read(std::string_view relative) const {
  return boardfiles::ReadHostFile(Path(relative));
}

bool TempDirTest::Exists(std::string_view relative) const {
  return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
}

uint64_t TempDirTest::InodeOf(std::string_view relative) const {
  struct stat info {};
  if (stat(Path(relative).c_str(), &info) != 0) return 0;
  return info.st_ino;
}

void TempDirTest::MakeDirectory(std::string_view relative) const {
  std::filesystem::create_directories(Path(relative));
}

void TempDirTest::EnterDirectory(std::string_view relative) const {
  std::filesystem::current_path(Path(relative));
}

void TempDirTest::MapDriveC(std::string_view relative) const {
  platform::testing::SetEnv("VORTAN_DRIVE_C", relative.empty() ? dir_.string() : Path(relative));
}
