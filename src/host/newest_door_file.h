// Which of the board's door information files is the newest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One candidate as NewestDoorFile weighs it.
struct DoorFileCandidate {
  std::string name;   // the bare name (SFDOORS.DAT, ...)
  uint16_t code = 0;  // the find's result: 0 when found
  int32_t stamp = 0;  // the packed DOS date (high word) and time (low word); 0 when missing
};

// The candidates (SFDOORS.DAT, SFMAIN.DAT, SFMESS.DAT, SFFILE.DAT) in `dir`
// (put unchanged in front of each name: "", "C:" or a directory ending in
// "\"), in this order of precedence, each with its last-written date and
// time. A directory of one of these names counts as missing.
std::vector<DoorFileCandidate> DoorFileCandidates(std::string_view dir);

// The index of the newest of `candidates`: a later candidate wins only
// when it is strictly newer, compared as signed 32-bit numbers; a missing
// one counts as 0, so with none found the first wins.
std::size_t NewestCandidate(const std::vector<DoorFileCandidate>& candidates);

// The bare name of the newest candidate in `dir`, SFDOORS.DAT when none
// exists.
std::string NewestDoorFile(std::string_view dir);
