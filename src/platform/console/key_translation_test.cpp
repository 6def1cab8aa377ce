#include "platform/console/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/testing.h"

namespace platform::console {

void PrintTo(const BiosKey& key, std::ostream* out) {
  *out << "(" << int(key.character) << ", " << std::hex << int(key.scan) << "h)";
}

namespace {

// What the bytes give at once, all arriving together.
std::vector<BiosKey> KeysOf(std::string_view bytes, KeyTranslator& translator) {
  std::vector<BiosKey> keys;
  TranslateInput(translator, bytes, MonotonicMs(), keys);
  return keys;
}

BiosKey Ext(uint8_t scan) { return BiosKey{0, scan}; }

struct Row {
  std::string_view bytes;
  BiosKey key;
};

void ExpectEachGivesItsKey(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    KeyTranslator translator;
    const std::vector<BiosKey> keys = KeysOf(row.bytes, translator);
    const std::string name = ::testing::PrintToString(std::string(row.bytes));
    ASSERT_EQ(keys.size(), 1u) << name;
    EXPECT_EQ(keys[0], row.key) << name;
    EXPECT_FALSE(TranslationPending(translator)) << name;
  }
}

// Every extended key of the keyboard helpers' table, by scan code, from at
// least one terminal. (72h, Ctrl-PrtSc, has no terminal key.)
TEST(KeyTranslation, EveryExtendedKeyOfTheTableIsReachable) {
  ExpectEachGivesItsKey({
      {"\x1b[Z", Ext(0x0f)},  // Shift-Tab
      // Alt-Q to Alt-P, Alt-A to Alt-L, Alt-Z to Alt-M.
      {"\x1bq", Ext(0x10)}, {"\x1bw", Ext(0x11)}, {"\x1b" "e", Ext(0x12)}, {"\x1br", Ext(0x13)},
      {"\x1bt", Ext(0x14)}, {"\x1by", Ext(0x15)}, {"\x1bu", Ext(0x16)}, {"\x1bi", Ext(0x17)},
      {"\x1bo", Ext(0x18)}, {"\x1bp", Ext(0x19)},
      {"\x1b" "a", Ext(0x1e)}, {"\x1bs", Ext(0x1f)}, {"\x1b" "d", Ext(0x20)}, {"\x1b" "f", Ext(0x21)},
      {"\x1bg", Ext(0x22)}, {"\x1bh", Ext(0x23)}, {"\x1bj", Ext(0x24)}, {"\x1bk", Ext(0x25)},
      {"\x1bl", Ext(0x26)},
      {"\x1bz", Ext(0x2c)}, {"\x1bx", Ext(0x2d)}, {"\x1b" "c", Ext(0x2e)}, {"\x1bv", Ext(0x2f)},
      {"\x1b" "b", Ext(0x30)}, {"\x1bn", Ext(0x31)}, {"\x1bm", Ext(0x32)},
      {"\x1bQ", Ext(0x10)}, {"\x1bM", Ext(0x32)},  // with Shift too
      // F1 to F10: xterm, the Linux console, VT220.
      {"\x1bOP", Ext(0x3b)}, {"\x1bOQ", Ext(0x3c)}, {"\x1bOR", Ext(0x3d)}, {"\x1bOS", Ext(0x3e)},
      {"\x1b[15~", Ext(0x3f)}, {"\x1b[17~", Ext(0x40)}, {"\x1b[18~", Ext(0x41)}, {"\x1b[19~", Ext(0x42)},
      {"\x1b[20~", Ext(0x43)}, {"\x1b[21~", Ext(0x44)},
      {"\x1b[[A", Ext(0x3b)}, {"\x1b[[B", Ext(0x3c)}, {"\x1b[[C", Ext(0x3d)}, {"\x1b[[D", Ext(0x3e)},
      {"\x1b[[E", Ext(0x3f)},
      {"\x1b[11~", Ext(0x3b)}, {"\x1b[12~", Ext(0x3c)}, {"\x1b[13~", Ext(0x3d)}, {"\x1b[14~", Ext(0x3e)},
      // Home, Up, PgUp, Left, Right.
      {"\x1b[H", Ext(0x47)}, {"\x1bOH", Ext(0x47)}, {"\x1b[1~", Ext(0x47)}, {"\x1b[7~", Ext(0x47)},
      {"\x1b[A", Ext(0x48)}, {"\x1bOA", Ext(0x48)}, {"\x1b[5~", Ext(0x49)},
      {"\x1b[D", Ext(0x4b)}, {"\x1bOD", Ext(0x4b)}, {"\x1b[C", Ext(0x4d)}, {"\x1bOC", Ext(0x4d)},
      // End, Down, PgDn, Ins, Del.
      {"\x1b[F", Ext(0x4f)}, {"\x1bOF", Ext(0x4f)}, {"\x1b[4~", Ext(0x4f)}, {"\x1b[8~", Ext(0x4f)},
      {"\x1b[B", Ext(0x50)}, {"\x1bOB", Ext(0x50)}, {"\x1b[6~", Ext(0x51)}, {"\x1b[2~", Ext(0x52)},
      {"\x1b[3~", Ext(0x53)},
      // Shift-F1 to Shift-F10: xterm, an old xterm, rxvt, the Linux console.
      {"\x1b[1;2P", Ext(0x54)}, {"\x1b[1;2Q", Ext(0x55)}, {"\x1b[1;2R", Ext(0x56)}, {"\x1b[1;2S", Ext(0x57)},
      {"\x1b[15;2~", Ext(0x58)}, {"\x1b[17;2~", Ext(0x59)}, {"\x1b[18;2~", Ext(0x5a)},
      {"\x1b[19;2~", Ext(0x5b)}, {"\x1b[20;2~", Ext(0x5c)}, {"\x1b[21;2~", Ext(0x5d)},
      {"\x1bO2P", Ext(0x54)}, {"\x1b[12$", Ext(0x55)},
      {"\x1b[25~", Ext(0x56)}, {"\x1b[26~", Ext(0x57)}, {"\x1b[28~", Ext(0x58)}, {"\x1b[29~", Ext(0x59)},
      {"\x1b[31~", Ext(0x5a)}, {"\x1b[32~", Ext(0x5b)}, {"\x1b[33~", Ext(0x5c)}, {"\x1b[34~", Ext(0x5d)},
      // Ctrl-F1 to Ctrl-F10.
      {"\x1b[1;5P", Ext(0x5e)}, {"\x1b[1;5Q", Ext(0x5f)}, {"\x1b[1;5R", Ext(0x60)}, {"\x1b[1;5S", Ext(0x61)},
      {"\x1b[15;5~", Ext(0x62)}, {"\x1b[17;5~", Ext(0x63)}, {"\x1b[18;5~", Ext(0x64)},
      {"\x1b[19;5~", Ext(0x65)}, {"\x1b[20;5~", Ext(0x66)}, {"\x1b[21;5~", Ext(0x67)},
      {"\x1b[11^", Ext(0x5e)},
      // Alt-F1 to Alt-F10.
      {"\x1b[1;3P", Ext(0x68)}, {"\x1b[1;3Q", Ext(0x69)}, {"\x1b[1;3R", Ext(0x6a)}, {"\x1b[1;3S", Ext(0x6b)},
      {"\x1b[15;3~", Ext(0x6c)}, {"\x1b[17;3~", Ext(0x6d)}, {"\x1b[18;3~", Ext(0x6e)},
      {"\x1b[19;3~", Ext(0x6f)}, {"\x1b[20;3~", Ext(0x70)}, {"\x1b[21;3~", Ext(0x71)},
      // Ctrl with the cursor keys.
      {"\x1b[1;5D", Ext(0x73)}, {"\x1bOd", Ext(0x73)}, {"\x1b[1;5C", Ext(0x74)}, {"\x1b[1;5F", Ext(0x75)},
      {"\x1b[4;5~", Ext(0x75)}, {"\x1b[6;5~", Ext(0x76)}, {"\x1b[1;5H", Ext(0x77)},
      // Alt-1 to Alt-0, Alt-minus, Alt-equals.
      {"\x1b" "1", Ext(0x78)}, {"\x1b" "2", Ext(0x79)}, {"\x1b" "3", Ext(0x7a)}, {"\x1b" "4", Ext(0x7b)},
      {"\x1b" "5", Ext(0x7c)}, {"\x1b" "6", Ext(0x7d)}, {"\x1b" "7", Ext(0x7e)}, {"\x1b" "8", Ext(0x7f)},
      {"\x1b" "9", Ext(0x80)}, {"\x1b" "0", Ext(0x81)}, {"\x1b-", Ext(0x82)}, {"\x1b=", Ext(0x83)},
      // Ctrl-PgUp, F11, F12 and their Shift, Ctrl and Alt forms.
      {"\x1b[5;5~", Ext(0x84)}, {"\x1b[23~", Ext(0x85)}, {"\x1b[24~", Ext(0x86)},
      {"\x1b[23;2~", Ext(0x87)}, {"\x1b[24;2~", Ext(0x88)}, {"\x1b[23;5~", Ext(0x89)},
      {"\x1b[24;5~", Ext(0x8a)}, {"\x1b[23;3~", Ext(0x8b)}, {"\x1b[24;3~", Ext(0x8c)},
  });
}

TEST(KeyTranslation, AltF2ComesBothWays) {
  ExpectEachGivesItsKey({
      {"\x1b[1;3Q", Ext(0x69)},      // xterm
      {"\x1b[1;9Q", Ext(0x69)},      // xterm, Meta
      {"\x1b\x1bOQ", Ext(0x69)},     // ESC, then xterm's F2
      {"\x1b\x1b[12~", Ext(0x69)},   // ESC, then VT220's F2 (rxvt)
      {"\x1b\x1b[[B", Ext(0x69)},    // ESC, then the Linux console's F2
      {"\x1b\x1b[1;2Q", Ext(0x69)},  // Alt wins over Shift
  });
}

TEST(KeyTranslation, OrdinaryBytesGiveTheirKeys) {
  ExpectEachGivesItsKey({
      {"a", {'a', 0x1e}}, {"A", {'A', 0x1e}}, {"1", {'1', 0x02}}, {"!", {'!', 0x02}},
      {" ", {' ', 0x39}}, {"/", {'/', 0x35}}, {"\\", {'\\', 0x2b}},
      {"\r", {13, 0x1c}}, {"\n", {10, 0x1c}}, {"\t", {9, 0x0f}},
      {"\x7f", {8, 0x0e}}, {"\b", {8, 0x0e}},  // Backspace as terminals send it
      {"\x03", {3, 0x2e}}, {"\x1a", {26, 0x2c}}, {std::string_view("\0", 1), Ext(0x03)},
      {"\xc3\xa9", {0x82, 0}},   // UTF-8 e acute: its code page 437 byte
      {"\xe2\x95\x90", {0xcd, 0}},
      {"\x82", {0x82, 0}},       // a byte that is no UTF-8 stands for itself
      {"\x1b\r", Ext(0x1c)}, {"\x1b\x7f", Ext(0x0e)},
  });
}

TEST(KeyTranslation, SequencesOfNoKeyAreDropped) {
  struct Case {
    std::string_view bytes;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"\x1b[?1;2c", {}},                  // a terminal's report
      {"\x1b[<0;10;5M", {}},               // a mouse report
      {"\x1b[99~x", {{'x', 0x2d}}},        // an unknown key
      {"\xe2\x82\xac" "b", {{'b', 0x30}}},  // a character outside code page 437
      {"a\x1b[Ab", {{'a', 0x1e}, Ext(0x48), {'b', 0x30}}},
      {"\x1b[1\x01", {{1, 0x1e}}},         // a broken sequence, then Ctrl-A
  };
  for (const Case& c : cases) {
    KeyTranslator translator;
    EXPECT_EQ(KeysOf(c.bytes, translator), c.keys) << ::testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(TranslationPending(translator));
  }
}

TEST(KeyTranslation, ALoneEscapeIsTheEscapeKeyAfter50ms) {
  KeyTranslator translator;
  std::vector<BiosKey> keys = KeysOf("\x1b", translator);
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(TranslationPending(translator));
  EXPECT_EQ(TranslationDeadline(translator), MonotonicMs() + 50);
  testing::AdvanceMs(49);
  TranslateTimeout(translator, MonotonicMs(), keys);
  EXPECT_TRUE(keys.empty());
  testing::AdvanceMs(1);
  TranslateTimeout(translator, MonotonicMs(), keys);
  EXPECT_EQ(keys, (std::vector<BiosKey>{BiosKey{27, 0x01}}));
  EXPECT_FALSE(TranslationPending(translator));
}

TEST(KeyTranslation, TheRestOfASequenceWithin50msCompletesIt) {
  KeyTranslator translator;
  EXPECT_TRUE(KeysOf("\x1b[1;", translator).empty());
  testing::AdvanceMs(30);
  EXPECT_EQ(KeysOf("3Q", translator), std::vector<BiosKey>{Ext(0x69)});
}

TEST(KeyTranslation, WhatIsPendingAfter50msIsTakenAsItStands) {
  struct Case {
    std::string_view before;
    std::string_view after;  // comes 60 ms later; "" for none
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"\x1b", "a", {{27, 0x01}, {'a', 0x1e}}},  // ESC, then a, is no Alt-A
      {"\x1b\x1b", "", {{27, 0x01}, {27, 0x01}}},
      {"\x1b[", "", {Ext(0x1a)}},                // Alt-[
      {"\x1bO", "", {Ext(0x18)}},                // Alt-O (Alt-Shift-O)
      {"\x1b[1;", "", {Ext(0x1a), {'1', 0x02}, {';', 0x27}}},
      {"\xc3", "", {{0xc3, 0}}},
  };
  for (const Case& c : cases) {
    KeyTranslator translator;
    std::vector<BiosKey> keys = KeysOf(c.before, translator);
    testing::AdvanceMs(60);
    if (c.after.empty()) {
      TranslateTimeout(translator, MonotonicMs(), keys);
    } else {
      TranslateInput(translator, c.after, MonotonicMs(), keys);
    }
    EXPECT_EQ(keys, c.keys) << ::testing::PrintToString(std::string(c.before));
  }
}

TEST(KeyTranslation, TheEndOfInputTakesWhatIsPending) {
  KeyTranslator translator;
  std::vector<BiosKey> keys = KeysOf("x\x1b", translator);
  TranslateEndOfInput(translator, keys);
  EXPECT_EQ(keys, (std::vector<BiosKey>{{'x', 0x2d}, {27, 0x01}}));
}

}  // namespace
}  // namespace platform::console
