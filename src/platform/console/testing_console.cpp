// The console half of the test platform: keys the test types, the bytes
// the program wrote, the tones it played.
#include <string>

#include "platform/console/capture.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/testing.h"

namespace platform {

namespace {

std::string Captured;

}  // namespace

namespace console {

void CaptureConsoleOutput(std::string_view bytes) { Captured.append(bytes); }

void ClearConsoleCapture() { Captured.clear(); }

}  // namespace console

namespace testing {

void PushKey(uint8_t character, uint8_t scan) { console::QueueKey(console::BiosKey{character, scan}); }

void PushKeys(std::string_view characters) {
  for (const char character : characters) {
    console::QueueKey(console::KeyForCharacter(static_cast<uint8_t>(character)));
  }
}

void PushLine(std::string_view line) {
  PushKeys(line);
  console::QueueKey(console::KeyForCharacter('\r'));
}

std::string TakeConsoleOutput() {
  std::string taken;
  taken.swap(Captured);
  return taken;
}

std::vector<Tone> TakeTones() { return console::TakeRecordedTones(); }

}  // namespace testing

}  // namespace platform
