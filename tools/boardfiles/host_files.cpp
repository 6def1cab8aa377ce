// The board's files on this host.
#include "boardfiles/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace boardfiles {

bool WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings a late write error, such as a full disk, into the result; the
  // destructor's own flush could not report it.
  return static_cast<bool>(out.flush());
}

// A missing file and an empty one give the same empty result.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeTempDirectory(std::string_view stem) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / (std::string(stem) + "XXXXXX")).string();
  // mkdtemp replaces the six X characters inside pattern's own buffer, so pattern holds the real
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Errors are dropped, so a caller is not told when something stays behind; a path that does not
// exist is no error.
void RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

bool SetLastWritten(const std::string& path, int year, int month, int day, int hour,
                    int minute, int second) {
  std::tm local{};
  // tm counts years from 1900 and months from 0, so March 1994 is stored as 94 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative flag lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return false;
  struct timespec times[2];
  times[0].tv_sec = when;
  times[0].tv_nsec = 0;
  // utimensat takes the access time first and the modification time second; both get the same
  // moment.
  times[1] = times[0];
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace boardfiles
