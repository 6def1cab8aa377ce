// The temporary directory of each test, made with mkdtemp and removed
// whole; its files written and read as plain streams.
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/testing.h"

void TempDirTest::SetUp() {
  oldCwd_ = std::filesystem::current_path();
  // umask can only be read by setting it, so a mask is set for a moment and the old one put back
  // at once.
  oldUmask_ = umask(022);
  umask(static_cast<mode_t>(oldUmask_));
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "vortan-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern, which therefore holds the real path
  // afterwards. On failure dir_ stays empty, and TearDown then removes nothing.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary directory in " << base;
  dir_ = pattern;
}

void TempDirTest::TearDown() {
  umask(static_cast<mode_t>(oldUmask_));
  std::error_code error;
  // The test may have entered its directory, so the process leaves it before the removal. The
  // error_code forms keep a refusal from throwing, so the steps after it still run.
  std::filesystem::current_path(oldCwd_, error);
  if (error) ADD_FAILURE() << "cannot go back to " << oldCwd_;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
}

std::string TempDirTest::Path(std::string_view relative) const {
  return dir_.string() + "/" + std::string(relative);
}

void TempDirTest::Write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush pushes the buffered bytes to the host, so a write that fails there is seen here and
  // not lost in the destructor.
  ASSERT_TRUE(out.flush()) << "cannot write " << path;
}

std::string TempDirTest::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  // A stream that did not open gives an iterator already equal to the end, and so an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDirTest::Exists(std::string_view relative) const {
  return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
}

uint64_t TempDirTest::InodeOf(std::string_view relative) const {
  struct stat info {};
  // stat follows a symbolic link, so the number is that of the file it leads to, and a dangling
  // link gives 0 although Exists says true.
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
  // An empty name passes the directory without the trailing slash that Path would add.
  platform::testing::SetEnv("VORTAN_DRIVE_C", relative.empty() ? dir_.string() : Path(relative));
}
