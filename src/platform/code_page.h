// Texts in code page 437, the PC's character set, to and from UTF-8: for
// the tools that show the door's texts on this host or take them from it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Each byte as its glyph in UTF-8 (01h shows as a smiling face, 00h as a
// blank).
std::string Cp437ToUtf8(std::string_view text);

// The code page 437 bytes whose glyphs the UTF-8 text spells, the glyphs of
// 01h to 1Fh and 7Fh included. False, with `out` empty, for text that is
// not UTF-8 or holds a character code page 437 lacks.
bool Utf8ToCp437(std::string_view text, std::string& out);

}  // namespace platform
