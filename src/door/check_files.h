// The set-up check's steps on the files a call opens: where a DOS name
// leads, and whether a file can be opened, or made, as the door opens or
// makes it, by this user and by the nodes' group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tool.h"

// Who the checks reason for: this process and, where the door's directory
// is group-writable, the group of that directory, which other nodes'
// doors may run as other users of.
struct CheckWho {
  platform::ProcessIdentity self;
  bool groupShared = false;  // the door's directory is group-writable
  uint32_t group = 0;        // its group
};

// This process, and the door directory's group where it is shared.
CheckWho WhoChecks();

// `name` and, when it is a DOS name, the host path it leads to:
// "C:\DOOR\VORTAN.LOG (/srv/bbs/DOOR/VORTAN.LOG)".
std::string NamedOnHost(std::string_view name);

// What an open's result means for the sysop, and what to do: the DOS
// error text and a remedy where there is one.
std::string OpenProblem(uint16_t result);

// The open of a file that a call opens read-write, or makes where it is
// missing (the account file, the log).
using OpenCheck = uint16_t (*)(std::string_view name);

// Checks the file `name` with `opens` (the door's own open, which changes
// nothing): OK when it opens; when it is missing, OK if this user could
// make it in its directory (`maker` says who makes it and when); FAIL
// otherwise, saying why and what to do. Where the group is shared, also
// whether its users could open the file, or make it and then open what
// this user would make. Gives true when this user's open or make would
// work.
bool CheckFileOpens(std::string_view what, std::string_view name, OpenCheck opens,
                    std::string_view maker, const CheckWho& who);
