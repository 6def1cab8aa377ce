/*
 * Turns control bytes into caret pairs in a single pass, so the result can be longer than the
 * text.
 */
#include "util/visible_controls.h"

#include <cstdint>

namespace {

constexpr uint8_t kDelete = 127;
constexpr uint8_t kFirstPrintable = 32;
constexpr char kCaretOffset = '@';  // ^@ is 0, ^A is 1, ... ^_ is 31

}  // namespace

std::string VisibleControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed: without the cast, bytes from 0x80 up could compare below 32.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < kFirstPrintable) {
      shown.push_back('^');
      shown.push_back(static_cast<char>(kCaretOffset + byte));
    } else if (byte == kDelete) {
      shown += "^?";
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}
