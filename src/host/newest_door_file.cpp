// A file's age is FindFirst's packed date and time, compared as one number.
#include "host/newest_door_file.h"

#include "host/host_contract.h"
#include "platform/files.h"

namespace {

constexpr uint8_t kDirectoryAttribute = 0x10;

// The packed DOS date (high word) and time (low word), or 0 when missing.
int32_t LastWritten(const platform::FoundFile& found, uint16_t code) {
  if (code != 0) return 0;
  if (found.attributes & kDirectoryAttribute) return 0;  // an archive search skips these
  return static_cast<int32_t>((uint32_t{found.date} << 16) | found.time);
}

}  // namespace

std::vector<DoorFileCandidate> DoorFileCandidates(std::string_view dir) {
  // One find for all the candidates: the directory is listed once at most.
  std::vector<std::string> patterns;
  for (std::string_view name : kDoorFileNames) patterns.push_back(std::string(dir) + std::string(name));
  std::vector<platform::FoundFile> found;
  std::vector<uint16_t> codes;
  platform::FindFirstOfEach(patterns, found, codes);
  std::vector<DoorFileCandidate> candidates;
  for (std::size_t i = 0; i < kDoorFileNames.size(); ++i) {
    candidates.push_back({std::string(kDoorFileNames[i]), codes[i], LastWritten(found[i], codes[i])});
  }
  return candidates;
}

std::size_t NewestCandidate(const std::vector<DoorFileCandidate>& candidates) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].stamp != 0 && candidates[i].stamp > candidates[best].stamp) best = i;
  }
  return best;
}

std::string NewestDoorFile(std::string_view dir) {
  const std::vector<DoorFileCandidate> candidates = DoorFileCandidates(dir);
  return candidates[NewestCandidate(candidates)].name;
}
