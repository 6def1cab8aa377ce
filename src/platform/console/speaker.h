// The speaker's record of tones (kept under the test platform only).
#pragma once

#include <vector>

#include "platform/testing.h"

namespace platform::console {

// Silent, nothing recorded.
void ResetSpeaker();

// The tones that ended since the last call.
std::vector<testing::Tone> TakeRecordedTones();

}  // namespace platform::console
