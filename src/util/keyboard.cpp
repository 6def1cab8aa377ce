// The local keyboard as one byte code per key.
#include "util/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/wait.h"

KeyIdleHandler KeyIdleProc = nullptr;
KeyFilterHandler KeyFilterProc = nullptr;
bool KeyClick = false;
bool MouseFound = false;

namespace {

// How long ReadKeyCode sleeps between key tests; a key wakes it sooner.
constexpr uint32_t kKeyTestSleepMs = 100;
constexpr uint16_t kPauseStepMs = 100;

// The code of an extended key's scan code, 0 when the key is not mapped.
uint8_t ExtendedKeyCode(uint8_t scan) {
  if (scan == 0x0F) return 143;                                         // Shift-Tab
  if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
      (scan >= 0x2C && scan <= 0x32) || (scan >= 0x3B && scan <= 0x44) ||
      (scan >= 0x47 && scan <= 0x49) || scan == 0x4B || scan == 0x4D ||
      (scan >= 0x4F && scan <= 0x7F)) {
    return static_cast<uint8_t>(scan + 128);
  }
  if (scan >= 0x80 && scan <= 0x8C) return static_cast<uint8_t>(scan + 6);
  return 0;
}

void Click() {
  platform::Sound(1000);
  platform::Sound(50);
  platform::DelayMs(5);
  platform::NoSound();
}

// A key that KeyCodeWaiting took from the BIOS buffer to look at and that
// ReadKeyCode has not returned yet.
bool HasHeldKey = false;
uint16_t HeldKey = 0;

uint16_t ReadBiosKey() {
  uint16_t key = 0;
  if (HasHeldKey) {
    key = HeldKey;
    HasHeldKey = false;
  } else {
    key = platform::ReadKey();
  }
  if (KeyClick) Click();
  return key;
}

bool GivesACode(uint16_t key) {
  return (key & 0xFF) != 0 || ExtendedKeyCode(static_cast<uint8_t>(key >> 8)) != 0;
}

}  // namespace

void InitKeyboard() {
  HasHeldKey = false;
  MouseFound = false;  // no mouse driver to ask
  KeyIdleProc = nullptr;
  KeyFilterProc = nullptr;
  KeyClick = false;
}

bool KeyPressed() { return HasHeldKey || platform::KeyWaiting(); }

bool KeyCodeWaiting() {
  while (!HasHeldKey && platform::KeyWaiting()) {
    const uint16_t key = platform::ReadKey();
    if (GivesACode(key)) {
      HeldKey = key;
      HasHeldKey = true;
    }
  }
  return HasHeldKey;
}

void FlushKeys() {
  HasHeldKey = false;
  platform::FlushKeyboard();
}

uint8_t ReadKeyCode() {
  for (;;) {
    if (KeyIdleProc != nullptr) KeyIdleProc();
    if (KeyPressed()) break;
    platform::IdleWait(kKeyTestSleepMs);
  }
  uint8_t code = 0;
  while (code == 0) {
    uint16_t key = ReadBiosKey();
    uint8_t character = static_cast<uint8_t>(key & 0xFF);
    if (character != 0) {
      code = character;
    } else {
      // The BIOS gives the scan code with the character 0.
      code = ExtendedKeyCode(static_cast<uint8_t>(key >> 8));
    }
  }
  if (KeyFilterProc != nullptr) KeyFilterProc(code);
  return code;
}

void PauseUntilKey(int16_t ms) {
  int count = 1;
  while (ms / kPauseStepMs > count) {
    platform::DelayMs(kPauseStepMs);
    ++count;
    if (KeyPressed()) {
      // Any key ends the pause; one without a code is dropped here, as
      // ReadKeyCode would otherwise wait on for a key that has one.
      if (KeyCodeWaiting()) ReadKeyCode();
      return;
    }
  }
}
