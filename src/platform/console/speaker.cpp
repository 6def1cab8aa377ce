// The speaker makes no sound; a tone lasts from Sound to the next Sound or
// NoSound, on the monotonic clock, and is recorded for tests.
#include "platform/console/speaker.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/internal.h"
#include "platform/wait.h"

namespace platform {

namespace {

bool Playing = false;
uint16_t PlayingHertz = 0;
uint64_t PlayingSinceMs = 0;
std::vector<testing::Tone> Tones;

void EndTone() {
  if (!Playing) return;
  Playing = false;
  if (internal::TestMode()) Tones.push_back(testing::Tone{PlayingHertz, MonotonicMs() - PlayingSinceMs});
}

}  // namespace

void Sound(uint16_t hertz) {
  ServicePoint();
  EndTone();
  Playing = true;
  PlayingHertz = hertz;
  PlayingSinceMs = MonotonicMs();
}

void NoSound() {
  ServicePoint();
  EndTone();
}

namespace console {

void ResetSpeaker() {
  Playing = false;
  Tones.clear();
}

std::vector<testing::Tone> TakeRecordedTones() {
  std::vector<testing::Tone> taken;
  taken.swap(Tones);
  return taken;
}

}  // namespace console

}  // namespace platform
