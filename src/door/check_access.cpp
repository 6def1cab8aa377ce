// A group may use a file through its group bits when the file is the
// group's, or through the bits for others whatever its group.
#include "door/check_access.h"

namespace {

// Octal masks in chmod's layout. Each group bit is the matching bit for others shifted left three
// places (004 becomes 040), and a caller of Grants must ask for the same rights in both masks.
constexpr uint32_t kGroupRead = 040, kGroupWrite = 020, kGroupSearch = 010;
constexpr uint32_t kOtherRead = 004, kOtherWrite = 002, kOtherSearch = 001;
constexpr uint32_t kSetGroupId = 02000;

// What the bits of `mode` grant members of `group` on a file of `fileGroup`.
bool Grants(uint32_t mode, uint32_t fileGroup, uint32_t group, uint32_t groupBits,
            uint32_t otherBits) {
  if ((mode & otherBits) == otherBits) return true;
  // The comparison asks for every bit of the mask: mode 0640 with groupBits 060 leaves 040, so a
  // right to read alone is refused.
  return fileGroup == group && (mode & groupBits) == groupBits;
}

std::string GroupText(uint32_t fileGroup, uint32_t group) {
  return "its group is " + platform::GroupNameOf(fileGroup) + ", not " + platform::GroupNameOf(group);
}

}  // namespace

std::string ModeText(uint32_t mode) {
  std::string text;
  // Shifts 9, 6, 3 and 0 take one octal digit each, so the text has four digits: 02775 gives
  // "2775" and 0644 gives "0644". Bits above 07777 are dropped.
  for (int shift = 9; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

std::string AccessText(const platform::HostAccess& access) {
  return "mode " + ModeText(access.mode) + ", owner " + platform::UserNameOf(access.owner) +
         ", group " + platform::GroupNameOf(access.group);
}

std::string GroupReadWriteProblem(const platform::HostAccess& file, uint32_t group) {
  const uint32_t groupBits = kGroupRead | kGroupWrite, otherBits = kOtherRead | kOtherWrite;
  if (Grants(file.mode, file.group, group, groupBits, otherBits)) return {};
  // A foreign group is named before the mode, so the mode text appears only when the group already
  // matches.
  if (file.group != group) return GroupText(file.group, group);
  return "its mode " + ModeText(file.mode) + " does not let the group read and write it";
}

std::string GroupMakeFilesProblem(const platform::HostAccess& dir, uint32_t group) {
  // Making a file takes write and search but not read, so a directory of the group with mode 0730
  // passes.
  const uint32_t groupBits = kGroupWrite | kGroupSearch, otherBits = kOtherWrite | kOtherSearch;
  if (Grants(dir.mode, dir.group, group, groupBits, otherBits)) return {};
  if (dir.group != group) return GroupText(dir.group, group);
  return "its mode " + ModeText(dir.mode) + " does not let the group make files in it";
}

uint32_t NewFileMode(const platform::ProcessIdentity& self) { return 0666 & ~self.umask; }

uint32_t NewFileGroup(const platform::HostAccess& dir, const platform::ProcessIdentity& self) {
  return (dir.mode & kSetGroupId) != 0 ? dir.group : self.group;
}

std::string NewFileProblem(const platform::HostAccess& dir, const platform::ProcessIdentity& self,
                           uint32_t group) {
  // Describes the file as it would be made, so that it can be put to the same test as an existing
  // one. The owner is left unset, as that test does not read it.
  platform::HostAccess made;
  made.exists = true;
  made.mode = NewFileMode(self);
  made.group = NewFileGroup(dir, self);
  if (GroupReadWriteProblem(made, group).empty()) return {};
  return "a file this user makes there gets mode " + ModeText(made.mode) + " (umask " +
         ModeText(self.umask) + ") and group " + platform::GroupNameOf(made.group) +
         ", which the group " + platform::GroupNameOf(group) + " cannot write";
}
