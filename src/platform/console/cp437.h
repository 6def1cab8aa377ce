// Code page 437, the PC's character set, as Unicode: the glyphs of the
// control codes included (the video buffer shows 01h as a smiling face).
#pragma once

#include <cstdint>
#include <string>

namespace platform::console {

// The code point the byte shows as (00h shows as a blank).
char16_t Cp437ToUnicode(uint8_t character);

// Appends the byte's glyph in UTF-8.
void AppendCp437AsUtf8(std::string& out, uint8_t character);

// The byte of code page 437 whose glyph is `codePoint` among the printable
// ASCII characters and 80h to FFh, or -1 when there is none.
int UnicodeToCp437(uint32_t codePoint);

}  // namespace platform::console
