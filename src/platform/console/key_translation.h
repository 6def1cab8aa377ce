// Bytes a terminal (xterm, the Linux console, rxvt) or a pipe sends, turned
// into the BIOS keyboard's (character, scan code) pairs: plain characters,
// control characters, function keys with Shift, Ctrl and Alt, the cursor
// keys, Shift-Tab, and Alt with letters and digits as ESC followed by the
// key. An ESC that nothing follows within 50 ms is the Escape key; ESC
// before any other key is that key with Alt (ESC then F2 is Alt-F2).
// Sequences of no key are dropped. UTF-8 characters become their code
// page 437 byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::console {

struct BiosKey {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

// How long an ESC, or the start of a sequence, waits for the rest.
constexpr uint64_t kLoneEscapeMs = 50;

struct KeyTranslator {
  std::string pending;     // the start of a key whose rest has not come
  uint64_t lastByteMs = 0; // when the last pending byte came
};

// The key a US keyboard gives for `character` (Enter for 13, Backspace
// for 8, the letter's key for Ctrl-A to Ctrl-Z).
BiosKey KeyForCharacter(uint8_t character);

// Takes bytes that came at `nowMs` and appends the keys they complete.
void TranslateInput(KeyTranslator& translator, std::string_view bytes, uint64_t nowMs,
                    std::vector<BiosKey>& keys);

// Once 50 ms have passed since the last byte, what is pending is taken as
// it stands (a lone ESC is the Escape key).
void TranslateTimeout(KeyTranslator& translator, uint64_t nowMs, std::vector<BiosKey>& keys);

// No more bytes will come: what is pending is taken as it stands.
void TranslateEndOfInput(KeyTranslator& translator, std::vector<BiosKey>& keys);

// When something is pending: the time by which TranslateTimeout takes it.
bool TranslationPending(const KeyTranslator& translator);
uint64_t TranslationDeadline(const KeyTranslator& translator);

}  // namespace platform::console
