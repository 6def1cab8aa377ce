// Whole texts between code page 437 and UTF-8, through the console's table.
#include "platform/code_page.h"

#include <cstdint>

#include "platform/console/cp437.h"

namespace platform {

namespace {

// The next code point of `text` from `at`, moving `at` past it; -1 for a
// byte sequence that is not UTF-8 (overlong forms and surrogates included).
int32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  uint32_t point = 0;
  uint32_t least = 0;
  if ((lead & 0xe0) == 0xc0) {
    extra = 1, point = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2, point = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3, point = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size()) return -1;
    const auto next = static_cast<uint8_t>(text[at++]);
    if ((next & 0xc0) != 0x80) return -1;
    point = point << 6 | (next & 0x3f);
  }
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return -1;
  return static_cast<int32_t>(point);
}

// The byte whose glyph is `point`, the control glyphs included; -1 for none.
int ByteOfGlyph(uint32_t point) {
  const int byte = console::UnicodeToCp437(point);
  if (byte >= 0) return byte;
  for (int character = 0x01; character < 0x20; ++character) {
    if (console::Cp437ToUnicode(static_cast<uint8_t>(character)) == point) return character;
  }
  if (console::Cp437ToUnicode(0x7f) == point) return 0x7f;
  return -1;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) console::AppendCp437AsUtf8(out, static_cast<uint8_t>(c));
  return out;
}

bool Utf8ToCp437(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    const int32_t point = NextCodePoint(text, at);
    const int byte = point < 0 ? -1 : ByteOfGlyph(static_cast<uint32_t>(point));
    if (byte < 0) {
      out.clear();
      return false;
    }
    out += static_cast<char>(byte);
  }
  return true;
}

}  // namespace platform
