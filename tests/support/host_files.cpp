// The host's calls behind host_files.h: std::filesystem where it does the
// job, POSIX for owners, modes at creation and the umask.
#include "support/host_files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

// Uses lstat, so a symbolic link is described itself and a dangling one still counts as found. For
// a regular file of mode 0644, mode is 0100644 and permissions is 0644.
FileLook LookAtName(const std::string& path) {
  FileLook look;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return look;
  look.found = true;
  look.regular = S_ISREG(st.st_mode);
  look.mode = st.st_mode;
  look.permissions = st.st_mode & 07777;
  look.owner = st.st_uid;
  look.group = st.st_gid;
  look.inode = st.st_ino;
  return look;
}

bool MakeDirectoryOfMode(const std::string& path, uint32_t mode) {
  return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
}

bool MakeFifo(const std::string& path, uint32_t mode) {
  return mkfifo(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool SetFileMode(const std::string& path, uint32_t mode) {
  std::error_code error;
  // The mask drops the kind bits, so a whole FileLook mode can be passed: 0100640 sets 0640. With
  // replace the bits become exactly these, and the umask plays no part.
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode & 07777),
                               std::filesystem::perm_options::replace, error);
  return !error;
}

bool SetFileOwner(const std::string& path, uint32_t user, uint32_t group) {
  // The kKeepGroup value becomes the gid_t form of -1, which chown takes as leaving the group
  // alone.
  return chown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

bool SetLinkOwner(const std::string& link, uint32_t user, uint32_t group) {
  return lchown(link.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

// The call cannot fail, and its result is the mask to pass back later to restore the old state.
uint32_t SetUmask(uint32_t mask) { return umask(static_cast<mode_t>(mask)); }
