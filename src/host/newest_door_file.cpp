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

std::vector<std::string> CandidatePatterns(std::string_view dir) {
  std::vector<std::string> patterns;
  for (std::string_view name : kDoorFileNames) patterns.push_back(std::string(dir) + std::string(name));
  return patterns;
}

// The candidates as NewestCandidate weighs them, from one listing of `dir`
// and a look at the date of each file it shows, where a date can decide:
// with nothing but directories under the other names, the first wins
// whether it is there or not, and no date is looked at. False where `dir`
// cannot be listed as spelled.
bool CandidatesFromListing(std::string_view dir, std::vector<DoorFileCandidate>& candidates) {
  std::vector<platform::ListedKind> kinds;
  std::vector<std::string> onDisk;
  if (platform::ListNamesIn(CandidatePatterns(dir), kinds, onDisk) != 0) return false;
  candidates.clear();
  for (std::string_view name : kDoorFileNames) {
    candidates.push_back({std::string(name), platform::kFileNotFound, 0});
  }
  bool datesDecide = kinds[0] == platform::ListedKind::kOther;
  for (std::size_t i = 1; i < kinds.size(); ++i) {
    datesDecide = datesDecide || kinds[i] == platform::ListedKind::kFile ||
                  kinds[i] == platform::ListedKind::kOther;
  }
  if (!datesDecide) return true;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] != platform::ListedKind::kFile && kinds[i] != platform::ListedKind::kOther) continue;
    platform::FoundFile found;
    const uint16_t code = platform::FindFirst(std::string(dir) + onDisk[i], found);
    candidates[i].code = code;
    candidates[i].stamp = LastWritten(found, code);
  }
  return true;
}

}  // namespace

std::vector<DoorFileCandidate> DoorFileCandidates(std::string_view dir) {
  // One find for all the candidates: the directory is listed once at most.
  const std::vector<std::string> patterns = CandidatePatterns(dir);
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
  std::vector<DoorFileCandidate> candidates;
  if (!CandidatesFromListing(dir, candidates)) candidates = DoorFileCandidates(dir);
  return candidates[NewestCandidate(candidates)].name;
}
