// Text operations: fields, case, trimming, numbers.
#include "util/strings.h"

#include <algorithm>

namespace {

// What a text of at most kMaxText bytes keeps of `text`.
std::string_view Assigned(std::string_view text) {
  // The result is a view into the caller's bytes, not a copy, and is valid only as long as they
  // are.
  return text.substr(0, std::min(text.size(), kMaxText));
}

}  // namespace

std::string CutText(std::string_view text, std::size_t maximum) {
  return std::string(text.substr(0, std::min(text.size(), maximum)));
}

std::string AlignLeft(std::string_view text, uint8_t width, char fill) {
  std::string field(width, fill);
  text = Assigned(text);
  // Replaces as many fills as it inserts characters, so the field keeps its width.
  field.replace(0, std::min<std::size_t>(text.size(), width), text.substr(0, width));
  return field;
}

std::string AlignCentre(std::string_view text, uint8_t width, char fill) {
  std::string field(width, fill);
  text = Assigned(text);
  if (text.size() <= width) {
    // "AB" in 5 starts at (5 - 2) / 2 = 1: one fill at the left, two at the right.
    field.replace((width - text.size()) / 2, text.size(), text);
  } else {
    // "ABCDEF" in 3 skips (6 - 3) / 2 = 1 character and keeps "BCD".
    field.replace(0, width, text.substr((text.size() - width) / 2, width));
  }
  return field;
}

std::string AlignRight(std::string_view text, uint8_t width, char fill) {
  std::string field(width, fill);
  text = Assigned(text);
  // The test comes first because the subtraction below is unsigned and would wrap for a longer
  // text.
  if (text.size() <= width) {
    field.replace(width - text.size(), text.size(), text);
  } else {
    field.replace(0, width, text.substr(0, width));
  }
  return field;
}

std::string UpperText(std::string_view text) {
  std::string upper = CutText(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string TrimChar(char mode, char character, std::string_view text) {
  std::string_view kept = Assigned(text);
  if (mode >= 'a' && mode <= 'z') mode = static_cast<char>(mode - 'a' + 'A');
  switch (mode) {
    case 'L':
    case 'R':
    case 'B':
      // 'B' passes both this test and the next. When every character matches, the first loop
      // empties the view and the second stops at once.
      if (mode != 'R') {
        while (!kept.empty() && kept.front() == character) kept.remove_prefix(1);
      }
      if (mode != 'L') {
        while (!kept.empty() && kept.back() == character) kept.remove_suffix(1);
      }
      return std::string(kept);
    case 'A': {
      std::string result;
      for (char c : kept) {
        if (c != character) result += c;
      }
      return result;
    }
    default:
      return std::string(kept);
  }
}

std::string NumberText(int32_t number) { return std::to_string(number); }

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Turns the zero-based index into the 1-based position and returns false, so that a caller can set
// both outputs and leave in one statement.
bool Fail(std::size_t index, int32_t& value, int& failPos) {
  value = 0;
  failPos = static_cast<int>(index) + 1;
  return false;
}

}  // namespace

bool ParseNumber(std::string_view text, int32_t& value, int& failPos) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned and wide: a hexadecimal pattern uses all 32 bits, and a decimal
  // magnitude is tested against 2^31 after each digit.
  uint64_t magnitude = 0;
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return Fail(i, value, failPos);
    for (; i < text.size(); ++i) {
      int digit = HexDigitValue(text[i]);
      // Tested before the digit is added: above 0x0FFFFFFF, another digit would need more than 32
      // bits. "$100000000" fails on its ninth digit, position 10, while leading zeros leave the
      // magnitude at 0 and may be of any number.
      if (digit < 0 || magnitude > 0x0FFFFFFFu) return Fail(i, value, failPos);
      magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
    }
  } else {
    if (i == text.size()) return Fail(i, value, failPos);
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return Fail(i, value, failPos);
      magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
      // Stopping at the first digit that reaches 2^31 also keeps a very long text from overflowing
      // the 64 bits. The sign plays no part, so "-2147483648" fails as well.
      if (magnitude >= 0x80000000u) return Fail(i, value, failPos);
    }
  }
  uint32_t pattern = static_cast<uint32_t>(magnitude);
  // Unsigned subtraction wraps, which negates the 32-bit pattern: "-$10" becomes 0xFFFFFFF0, or
  // -16, and "-$FFFFFFFF" becomes 1.
  if (negative) pattern = 0u - pattern;
  value = static_cast<int32_t>(pattern);
  failPos = 0;
  return true;
}

int16_t TextToInt(std::string_view text) {
  int32_t value = 0;
  int failPos = 0;
  if (text.empty() || !ParseNumber(text, value, failPos)) return 0;
  // Drops the high half: 70000 is 0x11170, which leaves 0x1170, or 4464.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}
