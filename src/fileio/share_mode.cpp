// One row per selector: its open mode with sharing (DOS 3 and later) and
// the plain access mode for earlier versions.
#include "fileio/share_mode.h"

#include <iterator>

#include "platform/files.h"

uint8_t OpenMode = 2;

namespace {

struct ModePair {
  uint8_t dos3;  // DOS 3 and later, with sharing
  uint8_t dos2;  // plain access modes
};

constexpr ModePair kSelectorModes[] = {
    {32, 0},  // ShareReadDenyWrite
    {17, 1},  // ShareWriteDenyAll
    {2, 2},   // ShareReadWrite
    {64, 0},  // ShareReadDenyNone
    {65, 1},  // ShareWriteDenyNone
};

}  // namespace

void SetShareMode(uint8_t selector) {
  if (selector >= std::size(kSelectorModes)) return;
  const bool hasSharing = (platform::DosVersion() >> 8) >= 3;
  OpenMode = hasSharing ? kSelectorModes[selector].dos3 : kSelectorModes[selector].dos2;
}
