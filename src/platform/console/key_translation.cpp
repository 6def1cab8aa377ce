/*
 * Turns terminal bytes into BIOS keys. New bytes join the translator's pending string, and Drain
 * parses keys off its front until it is empty or ends in a key that may go on. ParseKey chooses by
 * the first byte between escape sequences, high bytes and plain characters, and each parser
 * reports an outcome with the number of bytes used. The flag moreMayCome tells them whether an
 * unfinished start should wait or be taken as it stands. Timeout and end of input run the same
 * Drain with the flag false, which leaves nothing pending.
 */
#include "platform/console/key_translation.h"

#include <algorithm>

#include "platform/console/cp437.h"

namespace platform::console {

namespace {

constexpr uint8_t kEscapeByte = 27;
// Bounds how long an unfinished sequence can stay pending: after 32 bytes without a final byte
// they are dropped, and what follows is parsed afresh.
constexpr size_t kLongestSequence = 32;

// The keys of the US layout, in scan code order from 02h, unshifted and
// shifted; a blank is no key.
constexpr std::string_view kUnshifted = "1234567890-=  qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
// Must stay in step with kUnshifted, since the index alone gives the scan code: a and A are both
// at 28, and 02h + 28 = 1eh.
constexpr std::string_view kShifted = "!@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";
constexpr uint8_t kFirstLayoutScan = 0x02;

// The values are the bits of xterm's modifier parameter less 1, so ModifiersOf can copy the low
// three directly.
enum Modifier : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

// The order carries meaning: NamedKey computes scan codes from the position, and kHome to kDelete
// follow the rows of kCursorScans. kNone must not reach NamedKey, as its index would lie past that
// table.
enum class Named : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
  kBackTab,
  kNone,
};

// There is no column for Shift, because a cursor key with Shift gives its plain code.
struct CursorScans {
  uint8_t plain, ctrl, alt;
};
// Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del.
constexpr CursorScans kCursorScans[10] = {
    {0x47, 0x77, 0x97}, {0x48, 0x8d, 0x98}, {0x49, 0x84, 0x99}, {0x4b, 0x73, 0x9b},
    {0x4d, 0x74, 0x9d}, {0x4f, 0x75, 0x9f}, {0x50, 0x91, 0xa0}, {0x51, 0x76, 0xa1},
    {0x52, 0x92, 0xa2}, {0x53, 0x93, 0xa3},
};

BiosKey Extended(uint8_t scan) { return BiosKey{0, scan}; }

// The BIOS gives Alt before Ctrl before Shift when several are held.
BiosKey NamedKey(Named key, uint8_t modifiers) {
  const int index = static_cast<int>(key);
  if (key <= Named::kF10) {
    // Each group of ten codes is consecutive, so Alt-F2 is 68h + 1 = 69h.
    if (modifiers & kAlt) return Extended(static_cast<uint8_t>(0x68 + index));
    if (modifiers & kCtrl) return Extended(static_cast<uint8_t>(0x5e + index));
    if (modifiers & kShift) return Extended(static_cast<uint8_t>(0x54 + index));
    return Extended(static_cast<uint8_t>(0x3b + index));
  }
  if (key <= Named::kF12) {
    const int offset = index - static_cast<int>(Named::kF11);
    if (modifiers & kAlt) return Extended(static_cast<uint8_t>(0x8b + offset));
    if (modifiers & kCtrl) return Extended(static_cast<uint8_t>(0x89 + offset));
    if (modifiers & kShift) return Extended(static_cast<uint8_t>(0x87 + offset));
    return Extended(static_cast<uint8_t>(0x85 + offset));
  }
  if (key == Named::kBackTab) {
    if (modifiers & kAlt) return Extended(0xa5);
    if (modifiers & kCtrl) return Extended(0x94);
    return Extended(0x0f);
  }
  const CursorScans& scans = kCursorScans[index - static_cast<int>(Named::kHome)];
  if (modifiers & kAlt) return Extended(scans.alt);
  if (modifiers & kCtrl) return Extended(scans.ctrl);
  return Extended(scans.plain);
}

// The key with Alt held, as ESC before it says; false when it has none.
bool AltForm(uint8_t character, BiosKey& key) {
  if (character == 8 || character == 127) return key = Extended(0x0e), true;
  if (character == 9) return key = Extended(0xa5), true;
  if (character == 13) return key = Extended(0x1c), true;
  if (character <= ' ' || character >= 127) return false;
  // Both cases of a letter share a scan code, so ESC a and ESC A give the same key.
  const uint8_t scan = KeyForCharacter(character).scan;
  // Alt with the top row (1 to 0, minus, equals) has codes of its own.
  if (scan >= 0x02 && scan <= 0x0d) return key = Extended(static_cast<uint8_t>(0x78 + scan - 0x02)), true;
  return key = Extended(scan), true;
}

// Function keys and the cursor block numbered as in ESC [ n ~.
Named TildeKey(int number, uint8_t& modifiers) {
  switch (number) {
    case 1: case 7: return Named::kHome;
    case 2: return Named::kInsert;
    case 3: return Named::kDelete;
    case 4: case 8: return Named::kEnd;
    case 5: return Named::kPageUp;
    case 6: return Named::kPageDown;
    case 11: return Named::kF1;
    case 12: return Named::kF2;
    case 13: return Named::kF3;
    case 14: return Named::kF4;
    case 15: return Named::kF5;
    case 17: return Named::kF6;
    case 18: return Named::kF7;
    case 19: return Named::kF8;
    case 20: return Named::kF9;
    case 21: return Named::kF10;
    case 23: return Named::kF11;
    case 24: return Named::kF12;
    default: break;
  }
  // The Linux console's Shift-F3 to Shift-F10 (Shift-F1 and F2 send F11, F12).
  constexpr int kShiftedNumbers[8] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int index = 0; index < 8; ++index) {
    // The position in the table counts from F3: 25 gives F3 with Shift, which NamedKey turns into
    // 54h + 2 = 56h.
    if (kShiftedNumbers[index] == number) {
      modifiers |= kShift;
      return static_cast<Named>(static_cast<int>(Named::kF3) + index);
    }
  }
  return Named::kNone;
}

// Keys named by the final letter of ESC [ ... or ESC O ...
Named LetterKey(uint8_t final, uint8_t& modifiers) {
  switch (final) {
    case 'A': return Named::kUp;
    case 'B': return Named::kDown;
    case 'C': return Named::kRight;
    case 'D': return Named::kLeft;
    case 'H': return Named::kHome;
    case 'F': return Named::kEnd;
    case 'P': return Named::kF1;
    case 'Q': return Named::kF2;
    case 'R': return Named::kF3;
    case 'S': return Named::kF4;
    case 'Z': modifiers |= kShift; return Named::kBackTab;
    default: return Named::kNone;
  }
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t ModifiersOf(int parameter) {
  // 0 and 1 mean nothing held, and values above 16 are ignored. For example 3 gives bits 2, Alt; 9
  // gives bit 8, Meta, which also counts as Alt.
  if (parameter < 2 || parameter > 16) return 0;
  const int bits = parameter - 1;
  return static_cast<uint8_t>((bits & 7) | ((bits & 8) ? kAlt : 0));
}

// kNeedMore and kNotSequence use no bytes. Drain stops at the first, and ParseEscape turns the
// second into a key before it gets there, because a result with nothing used would keep Drain
// looping.
enum class Outcome {
  kKey,         // a key, `used` bytes
  kDropped,     // `used` bytes of no key
  kNeedMore,    // the key may go on: wait for more bytes
  kNotSequence  // ESC [ or ESC O that came to nothing: take it as Alt
};

// The named key and its modifiers are kept beside the finished key so that an ESC in front can add
// Alt and work out the scan code again.
struct Parsed {
  Outcome outcome = Outcome::kDropped;
  BiosKey key;
  size_t used = 0;
  Named named = Named::kNone;  // for a key of a sequence: which, and
  uint8_t modifiers = 0;       // with what held
};

Parsed Key(BiosKey key, size_t used) { return Parsed{Outcome::kKey, key, used}; }
Parsed Dropped(size_t used) { return Parsed{Outcome::kDropped, {}, used}; }
Parsed Waiting(bool moreMayCome) {
  return Parsed{moreMayCome ? Outcome::kNeedMore : Outcome::kNotSequence, {}, 0};
}
Parsed NamedOrDropped(Named key, uint8_t modifiers, size_t used) {
  // A sequence of no known key still uses up its bytes, so that they do not appear as typed
  // characters.
  if (key == Named::kNone) return Dropped(used);
  return Parsed{Outcome::kKey, NamedKey(key, modifiers), used, key, modifiers};
}

// `in` starts with ESC and [ or O.
Parsed ParseSequence(std::string_view in, bool moreMayCome) {
  const bool control = in[1] == '[';
  if (control && in.size() >= 3 && in[2] == '[') {  // the Linux console's F1 to F5
    // ESC [ [ needs one more letter. If none comes, ParseEscape takes ESC [ as Alt-[ and the
    // second bracket is parsed as a key of its own.
    if (in.size() == 3) return Waiting(moreMayCome);
    const auto letter = static_cast<uint8_t>(in[3]);
    if (letter >= 'A' && letter <= 'E') {
      return NamedOrDropped(static_cast<Named>(static_cast<int>(Named::kF1) + letter - 'A'), 0, 4);
    }
    return Dropped(4);
  }
  // For ESC [ 1 ; 3 Q the parameters become 1 and 3; the second means Alt and Q is F2, so the key
  // has scan code 69h.
  int parameters[4] = {0, 0, 0, 0};
  int count = 0;
  bool unknown = false;
  for (size_t at = 2; at < in.size(); ++at) {
    const auto byte = static_cast<uint8_t>(in[at]);
    if (at >= kLongestSequence) return Dropped(at);
    if (byte >= '0' && byte <= '9') {
      if (count == 0) count = 1;
      // Parameters past the fourth are counted but not stored, and the cap at 999 keeps a long run
      // of digits from overflowing.
      if (count <= 4) parameters[count - 1] = std::min(parameters[count - 1] * 10 + (byte - '0'), 999);
      continue;
    }
    if (byte == ';' && control) {
      // A semicolon before any digit leaves the first parameter at 0 and moves on to the second.
      if (count == 0) count = 1;
      ++count;
      continue;
    }
    // The dollar sign lies in the range of intermediates, so without this test it would mark the
    // sequence as unknown instead of ending it.
    const bool rxvtFinal = control && (byte == '$' || byte == '^' || byte == '@');
    if (byte >= 0x20 && byte <= 0x3f && !rxvtFinal) {
      unknown = true;  // private markers and intermediates: a report, not a key
      continue;
    }
    // The byte that breaks the sequence is not used: in ESC [ 1 ESC the first three are dropped
    // and the last ESC starts a new key.
    if (byte < 0x20 || byte > 0x7e) return Dropped(at);
    const size_t used = at + 1;
    if (unknown) return Dropped(used);
    uint8_t modifiers = 0;
    if (!control) {  // ESC O, with an old xterm's modifier digit
      modifiers = ModifiersOf(parameters[0]);
      if (byte >= 'a' && byte <= 'd') {  // rxvt's Ctrl with the arrows
        modifiers |= kCtrl;
        return NamedOrDropped(LetterKey(byte - 'a' + 'A', modifiers), modifiers, used);
      }
      // LetterKey may add Shift to modifiers, so it runs in a statement of its own before they are
      // passed on; the order of arguments within one call is not fixed.
      const Named key = LetterKey(byte, modifiers);
      return NamedOrDropped(key, modifiers, used);
    }
    if (count >= 2) modifiers = ModifiersOf(parameters[1]);
    if (byte == '~' || rxvtFinal) {
      if (byte == '$') modifiers |= kShift;
      if (byte == '^') modifiers |= kCtrl;
      if (byte == '@') modifiers |= kShift | kCtrl;
      const Named key = TildeKey(parameters[0], modifiers);
      return NamedOrDropped(key, modifiers, used);
    }
    if (byte >= 'a' && byte <= 'd') {  // rxvt's shifted arrows
      modifiers |= kShift;
      return NamedOrDropped(LetterKey(byte - 'a' + 'A', modifiers), modifiers, used);
    }
    const Named key = LetterKey(byte, modifiers);
    return NamedOrDropped(key, modifiers, used);
  }
  return Waiting(moreMayCome);
}

Parsed ParseEscape(std::string_view in, bool moreMayCome) {
  const BiosKey escapeKey = KeyForCharacter(kEscapeByte);
  // A single ESC may be the Escape key or the start of something longer, and just the passing of
  // time or the end of input settles it.
  if (in.size() == 1) return moreMayCome ? Waiting(true) : Key(escapeKey, 1);
  const auto next = static_cast<uint8_t>(in[1]);
  if (next == '[' || next == 'O') {
    const Parsed sequence = ParseSequence(in, moreMayCome);
    if (sequence.outcome != Outcome::kNotSequence) return sequence;
    BiosKey alt;
    // The result needs no check, as [ and O both have a key in the layout. Two bytes are used, and
    // anything after them is parsed as typed.
    AltForm(next, alt);
    return Key(alt, 2);
  }
  if (next == kEscapeByte) {
    // ESC before a key's own sequence: that key with Alt (rxvt, and xterm
    // with the meta key sending ESC).
    if (in.size() == 2) return moreMayCome ? Waiting(true) : Key(escapeKey, 1);
    if (in[2] == '[' || in[2] == 'O') {
      // The inner sequence starts at the second ESC, so its count of used bytes is one short of
      // the whole. ESC ESC O Q uses 3 + 1 = 4 and becomes Alt-F2.
      const Parsed sequence = ParseSequence(in.substr(1), moreMayCome);
      if (sequence.outcome == Outcome::kNeedMore) return sequence;
      if (sequence.outcome == Outcome::kKey) {
        return NamedOrDropped(sequence.named, sequence.modifiers | kAlt, sequence.used + 1);
      }
      if (sequence.outcome == Outcome::kDropped) return Dropped(sequence.used + 1);
    }
    // Uses just the first ESC; the second is parsed again on the next pass and may still combine
    // with what follows it.
    return Key(escapeKey, 1);
  }
  BiosKey alt;
  if (AltForm(next, alt)) return Key(alt, 2);
  // No Alt form exists, for instance for a blank or a high byte: ESC is the Escape key and the
  // next byte is left to be parsed separately.
  return Key(escapeKey, 1);
}

// A UTF-8 character, or a byte of code page 437 as it stands.
Parsed ParseHighByte(std::string_view in, bool moreMayCome) {
  const auto lead = static_cast<uint8_t>(in[0]);
  const BiosKey asItself{lead, 0};
  size_t length = 0;
  uint32_t point = 0;
  // The lead byte gives the length and the top bits of the code point. Bytes that cannot lead a
  // UTF-8 character, such as 80h to c1h, are taken as code page 437.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, point = lead & 0x07;
  } else {
    return Key(asItself, 1);
  }
  for (size_t at = 1; at < length; ++at) {
    if (at >= in.size()) return moreMayCome ? Waiting(true) : Key(asItself, 1);
    const auto byte = static_cast<uint8_t>(in[at]);
    // Not a UTF-8 character after all: the lead byte stands for itself, and the bytes after it are
    // looked at afresh.
    if ((byte & 0xc0) != 0x80) return Key(asItself, 1);
    // Each continuation byte adds six bits: c3h a9h gives 3 shifted by 6, plus 29h, which is e9h
    // and becomes 82h in code page 437.
    point = point << 6 | (byte & 0x3f);
  }
  const int character = UnicodeToCp437(point);
  // The whole character is dropped, so its continuation bytes are not mistaken for code page 437.
  if (character < 0) return Dropped(length);
  return Key(BiosKey{static_cast<uint8_t>(character), 0}, length);
}

Parsed ParseKey(std::string_view in, bool moreMayCome) {
  const auto first = static_cast<uint8_t>(in[0]);
  if (first == kEscapeByte) return ParseEscape(in, moreMayCome);
  if (first >= 0x80) return ParseHighByte(in, moreMayCome);
  // Terminals commonly send 127 for Backspace, so it becomes character 8 here, while
  // KeyForCharacter(127) means Ctrl-Backspace.
  if (first == 127) return Key(KeyForCharacter(8), 1);  // the Backspace key
  return Key(KeyForCharacter(first), 1);
}

// Each outcome but kNeedMore uses at least one byte, so the loop ends. With moreMayCome false that
// outcome does not occur and pending is emptied.
void Drain(KeyTranslator& translator, bool moreMayCome, std::vector<BiosKey>& keys) {
  const std::string_view pending = translator.pending;
  size_t at = 0;
  while (at < pending.size()) {
    const Parsed parsed = ParseKey(pending.substr(at), moreMayCome);
    if (parsed.outcome == Outcome::kNeedMore) break;
    if (parsed.outcome == Outcome::kKey) keys.push_back(parsed.key);
    at += parsed.used;
  }
  // Erased after the loop, because the view being parsed points into this string.
  translator.pending.erase(0, at);
}

}  // namespace

BiosKey KeyForCharacter(uint8_t character) {
  switch (character) {
    case 0: return Extended(0x03);  // Ctrl-@
    case 8: return BiosKey{8, 0x0e};
    case 9: return BiosKey{9, 0x0f};
    case 10: return BiosKey{10, 0x1c};  // Ctrl-Enter
    case 13: return BiosKey{13, 0x1c};
    case 27: return BiosKey{27, 0x01};
    case 28: return BiosKey{28, 0x2b};
    case 29: return BiosKey{29, 0x1b};
    case 30: return BiosKey{30, 0x07};
    case 31: return BiosKey{31, 0x0c};
    case ' ': return BiosKey{' ', 0x39};
    case 127: return BiosKey{127, 0x0e};  // Ctrl-Backspace
    default: break;
  }
  // Ctrl with a letter has the letter's scan code: 1 looks up a and gives 1eh. Codes 8, 9, 10 and
  // 13 are already answered above as keys of their own.
  if (character < 27) return BiosKey{character, KeyForCharacter(static_cast<uint8_t>('a' + character - 1)).scan};
  for (std::string_view layout : {kUnshifted, kShifted}) {
    const size_t at = layout.find(static_cast<char>(character));
    if (character != ' ' && at != std::string_view::npos) {
      return BiosKey{character, static_cast<uint8_t>(kFirstLayoutScan + at)};
    }
  }
  // Characters outside the layout, those from 80h up, have no key and get scan code 0.
  return BiosKey{character, 0};
}

void TranslateInput(KeyTranslator& translator, std::string_view bytes, uint64_t nowMs,
                    std::vector<BiosKey>& keys) {
  // Settles an expired start before new bytes join it: an ESC at 0 ms and a [ at 60 ms are Escape
  // and then [, not the start of a sequence.
  TranslateTimeout(translator, nowMs, keys);
  if (bytes.empty()) return;
  translator.pending.append(bytes);
  // Each arrival restarts the wait for whatever stays pending, so a slow sequence has 50 ms from
  // its latest bytes, not from its ESC.
  translator.lastByteMs = nowMs;
  Drain(translator, true, keys);
}

void TranslateTimeout(KeyTranslator& translator, uint64_t nowMs, std::vector<BiosKey>& keys) {
  // The deadline itself counts as expired: an ESC that came at 0 is taken at exactly 50.
  if (TranslationPending(translator) && nowMs >= TranslationDeadline(translator)) {
    Drain(translator, false, keys);
  }
}

void TranslateEndOfInput(KeyTranslator& translator, std::vector<BiosKey>& keys) {
  // Does not look at the clock, so a pending ESC becomes a key at once.
  Drain(translator, false, keys);
}

bool TranslationPending(const KeyTranslator& translator) { return !translator.pending.empty(); }

// Has meaning only while something is pending, as lastByteMs keeps its old value after pending is
// emptied.
uint64_t TranslationDeadline(const KeyTranslator& translator) {
  return translator.lastByteMs + kLoneEscapeMs;
}

}  // namespace platform::console
