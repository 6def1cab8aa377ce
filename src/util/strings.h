// Text operations on the system's texts: fields of fixed width, upper case,
// removing a character, and numbers to and from decimal text.
//
// Texts hold at most 255 bytes (kMaxText); longer arguments are cut to 255
// first, as on assignment to such a text. Characters are single bytes and
// only a to z have a case. No operation fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kMaxText = 255;

// The first `maximum` bytes of `text` (all of it when shorter): what
// assigning a longer value to a text field of that size keeps.
std::string CutText(std::string_view text, std::size_t maximum = kMaxText);

// A text of exactly `width` characters made of `fill`, with `text` at its
// start; a longer text loses its end.
std::string AlignLeft(std::string_view text, uint8_t width, char fill);

// A text of exactly `width` characters: a shorter text after
// (width - length) div 2 fills (an odd surplus of fill goes right); a longer
// one loses (length - width) div 2 characters at the left, the rest at the
// right.
std::string AlignCentre(std::string_view text, uint8_t width, char fill);

// A text of exactly `width` characters: a shorter text fills the last places;
// a longer one keeps its first `width` characters (its end is dropped).
std::string AlignRight(std::string_view text, uint8_t width, char fill);

// a to z become A to Z; every other byte is kept.
std::string UpperText(std::string_view text);

// Removes `character` from `text` by mode (case ignored): 'L' leading, 'R'
// trailing, 'B' both ends, 'A' everywhere; any other mode keeps the text.
std::string TrimChar(char mode, char character, std::string_view text);

// The number in decimal: no leading zeros, "-" when negative, "0" for 0.
std::string NumberText(int32_t number);

// The number parsing rule: leading blanks, an optional "+" or "-", then
// decimal digits, or "$" and hexadecimal digits (either case), up to the end
// of the text. Fails when no digit follows, on any other character (a
// trailing blank too), when a decimal magnitude reaches 2^31, or when the
// hexadecimal digits need more than 32 bits (eight digits are a 32-bit
// pattern: "$FFFFFFFF" is -1).
// On success: true, `value` is the number with its sign, `failPos` is 0.
// On failure: false, `value` is 0, `failPos` is the 1-based position of the
// offending character (one past the end when the text ran out, as for an
// empty or all-blank text, "+" or "$").
bool ParseNumber(std::string_view text, int32_t& value, int& failPos);

// An empty text and a failed parse give 0; otherwise the low 16 bits of the
// parsed value as a signed number ("32768" gives -32768).
int16_t TextToInt(std::string_view text);
