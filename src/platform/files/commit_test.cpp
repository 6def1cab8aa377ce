// Where a file's disk is: the kernel's table of mounts read for a device,
// and the kinds of file system whose disk is another host's.
#include "platform/files/commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace platform::internal {
namespace {

TEST(FileSystems, TheMountTableNamesEachDevicesType) {
  struct stat st {};
  ASSERT_EQ(stat("/proc", &st), 0);
  EXPECT_EQ(MountedType(st.st_dev), "proc");
  ASSERT_EQ(stat("/proc/self", &st), 0);
  EXPECT_EQ(MountedType(st.st_dev), "proc");
  EXPECT_EQ(MountedType(~uint64_t{0}), "") << "no mount of that device";
}

TEST(FileSystems, OnlyNetworkFileSystemsAreAnotherHosts) {
  for (const char* type : {"fuse.glusterfs", "fuse.mfs", "fuse", "nfs", "nfs4", "cifs", "smb3",
                           "ceph", "9p", "afs"}) {
    EXPECT_TRUE(TypeOfAnotherHost(type)) << type;
  }
  for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "fuseblk", "fusectl", "proc",
                           "nfsd", ""}) {
    EXPECT_FALSE(TypeOfAnotherHost(type)) << type;
  }
}

}  // namespace
}  // namespace platform::internal
