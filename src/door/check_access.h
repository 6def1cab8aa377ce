// What the users of one group could do with a file a move opens, reasoned
// from its owner, group and mode (the host answers only for this
// process): the doors of several nodes may run as different users who
// share the door directory's group.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/tool.h"

// "mode 0644, owner bbs, group bbs".
std::string AccessText(const platform::HostAccess& access);

// The permission bits as chmod writes them: "0644", "2775".
std::string ModeText(uint32_t mode);

// "" when members of `group` may read and write `file`; otherwise what
// keeps them from it ("its group is root, not bbs", "its mode 0640 does
// not let the group write").
std::string GroupReadWriteProblem(const platform::HostAccess& file, uint32_t group);

// "" when members of `group` may make files in the directory `dir` (write
// and search it); otherwise what keeps them from it.
std::string GroupMakeFilesProblem(const platform::HostAccess& dir, uint32_t group);

// The mode and group a file that `self` makes in `dir` now gets: mode 0666
// less its umask; the directory's group where it is set-group-ID, else
// its own.
uint32_t NewFileMode(const platform::ProcessIdentity& self);
uint32_t NewFileGroup(const platform::HostAccess& dir, const platform::ProcessIdentity& self);

// "" when such a file is open to `group` for reading and writing;
// otherwise what keeps it from them.
std::string NewFileProblem(const platform::HostAccess& dir, const platform::ProcessIdentity& self,
                           uint32_t group);
