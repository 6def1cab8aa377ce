// A file is tried with the door's own open (which makes nothing and writes
// nothing); a missing one is judged by its directory, as the create-new
// that would make it needs that directory to take a new file.
#include "door/check_files.h"

#include <string>

#include "door/check_access.h"
#include "door/check_report.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "util/dos_error_text.h"

namespace {

// The root keeps its slash: "/a/b" gives "/a", but "/a" gives "/" where a plain cut would give an
// empty text. A path without a slash gives "".
std::string HostDirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The group's side of a file that this user's open reaches.
void CheckGroupOpens(std::string_view what, const std::string& hostPath, const CheckWho& who) {
  platform::HostAccess file;
  if (platform::QueryHostAccess(hostPath, file) != 0 || !file.exists) return;  // a device
  const std::string problem = GroupReadWriteProblem(file, who.group);
  const std::string group = platform::GroupNameOf(who.group);
  if (problem.empty()) {
    ReportOk(std::string(what) + ": the nodes' group " + group + " may read and write it too (" +
             AccessText(file) + ")");
    return;
  }
  ReportFail(std::string(what) + ": doors of other users of the group " + group +
             " could not open it: " + problem + " (" + AccessText(file) + "): chgrp " + group +
             " " + hostPath + "; chmod g+rw " + hostPath);
}

// The group's side of a file not made yet in the directory `directory`.
void CheckGroupMakes(std::string_view what, const std::string& directory,
                     const platform::HostAccess& dir, const CheckWho& who) {
  const std::string group = platform::GroupNameOf(who.group);
  // Two questions in order: may the group make a file in this directory, and could it then use a
  // file that this user makes there. The second is asked only when the first finds no problem.
  std::string problem = GroupMakeFilesProblem(dir, who.group);
  if (!problem.empty()) {
    ReportFail(std::string(what) + ": doors of other users of the group " + group +
               " could not make it in its directory: " + problem + " (" + AccessText(dir) +
               "): chgrp " + group + " " + directory + "; chmod g+rwx " + directory);
    return;
  }
  problem = NewFileProblem(dir, who.self, who.group);
  if (!problem.empty()) {
    std::string remedy;
    // The two remedies are independent and may both apply: umask 022 gives mode 0644, whose group
    // bits are 040 and not 060, and a new file may also get the wrong group. NewFileProblem is
    // non-empty only when at least one of these holds, so the remedy is never empty.
    if ((NewFileMode(who.self) & 060) != 060) remedy = "start the doors with umask 002";
    if (NewFileGroup(dir, who.self) != who.group) {
      if (!remedy.empty()) remedy += ", and ";
      remedy += "chmod g+s " + directory + " so that new files take its group";
    }
    ReportFail(std::string(what) + ": " + problem + ": " + remedy);
    return;
  }
  ReportOk(std::string(what) + ": the nodes' group " + group +
           " may make it there and use what this user makes");
}

}  // namespace

CheckWho WhoChecks() {
  CheckWho who;
  who.self = platform::ThisProcess();
  platform::HostAccess door;
  // The door directory counts as shared when its group may write to it (bit 020), and that group
  // becomes the one checked. Otherwise groupShared keeps its default and the directory's group is
  // not taken.
  if (platform::QueryHostAccess(platform::HostPathOf(platform::CurrentDirectory()), door) == 0 &&
      door.exists && (door.mode & 020) != 0) {
    who.groupShared = true;
    who.group = door.group;
  }
  return who;
}

std::string NamedOnHost(std::string_view name) {
  const std::string hostPath = platform::HostPathOf(name);
  // An empty host path means the name's drive is not mapped. A name that begins with "/" is shown
  // alone, as it is given in the host's form already.
  if (hostPath.empty()) return std::string(name) + " (on no drive: set its VORTAN_DRIVE_X)";
  if (!name.empty() && name.front() == '/') return std::string(name);
  return std::string(name) + " (" + hostPath + ")";
}

std::string OpenProblem(uint16_t result) {
  const std::string text = DosErrorText(result);
  switch (result) {
    case platform::kPathNotFound:
      return text + ": a directory on the way is not there (or its drive is not mapped): make it";
    case platform::kAccessDenied:
      // The reason belongs to the most recent open, so OpenProblem must be called before any other
      // file is opened. CheckFileOpens builds its names before the probe and asks for the text
      // directly after it.
      switch (platform::LastOpenRefusal()) {
        case platform::OpenRefusal::kNotRegularFile:
          return text + ": it is not a plain file";
        case platform::OpenRefusal::kForeignLink:
          return text + ": it is a symbolic link that another user put in a shared directory";
        case platform::OpenRefusal::kNone:
          // This leaves only the inner switch; control goes on to the general advice on ownership
          // and mode below.
          break;
      }
      return text + ": this user may not read and write it: chown or chmod it for the door's user";
    case platform::kNetworkRequestUnsupported:
      return text + ": the file system cannot hold the locks the nodes share it by";
    case platform::kCriticalGeneralFailure:
    case platform::kCriticalSharingViolation:
      return text + ": another program kept it open for ten seconds";
    default:
      return text;
  }
}

// True means that the file opens or that this user could make it, so a caller that goes on to read
// it must still expect the open to fail. The group's findings are reported but do not change the
// result.
bool CheckFileOpens(std::string_view what, std::string_view name, OpenCheck opens,
                    std::string_view maker, const CheckWho& who) {
  const std::string hostPath = platform::HostPathOf(name);
  const std::string named = std::string(what) + " " + NamedOnHost(name);
  const uint16_t rc = opens(name);
  if (rc == 0) {
    ReportOk(named + ": opens as the door opens it");
    if (who.groupShared) CheckGroupOpens(what, hostPath, who);
    return true;
  }
  // Only kFileNotFound leads on to the directory check. Other codes, a missing directory on the
  // way among them, are final and explained by OpenProblem.
  if (rc != platform::kFileNotFound) {
    ReportFail(named + ": " + OpenProblem(rc));
    return false;
  }
  platform::HostAccess dir;
  const std::string directory = HostDirectoryOf(hostPath);
  if (platform::QueryHostAccess(directory, dir) != 0 || !dir.exists) {
    ReportFail(named + ": its directory " + directory + " is not there: make it");
    return false;
  }
  // `usable` speaks for this user, while CheckGroupMakes below reasons from mode and group for the
  // others, so both are needed when the directory is shared.
  if (!dir.usable) {
    ReportFail(named + ": not there yet, and this user cannot make files in " + directory + " (" +
               AccessText(dir) + "): chown or chmod the directory for the door's user");
    return false;
  }
  ReportOk(named + ": not there yet; " + std::string(maker) + ", and this user may make it");
  if (who.groupShared) CheckGroupMakes(what, directory, dir, who);
  return true;
}
