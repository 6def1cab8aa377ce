#include "util/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/testing.h"

namespace {

using platform::testing::PushKey;

int IdleCalls = 0;
void CountIdle() { ++IdleCalls; }

void PushLetterZ(void*) { PushKey('z', 0x2C); }

// When the test clock reaches `delayMs` from now, a 'z' is typed.
void TypeZAfter(uint64_t delayMs) {
  platform::testing::AtMs(platform::MonotonicMs() + delayMs, PushLetterZ, nullptr);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitKeyboard();
    IdleCalls = 0;
  }
  void TearDown() override { InitKeyboard(); }
};

// The codes of the extended keys, written out row by row.
int ExpectedExtendedCode(int scan) {
  struct Row {
    int first, last, firstCode;
  };
  const Row rows[] = {
      {0x0F, 0x0F, 143}, {0x10, 0x19, 144}, {0x1E, 0x26, 158}, {0x2C, 0x32, 172},
      {0x3B, 0x44, 187}, {0x47, 0x49, 199}, {0x4B, 0x4B, 203}, {0x4D, 0x4D, 205},
      {0x4F, 0x7F, 207}, {0x80, 0x8C, 134},
  };
  for (const Row& row : rows) {
    if (scan >= row.first && scan <= row.last) return row.firstCode + scan - row.first;
  }
  return -1;  // dropped
}

TEST_F(KeyboardTest, EveryScanCodeMapsByTheTable) {
  for (int scan = 0; scan <= 0xFF; ++scan) {
    PushKey(0, static_cast<uint8_t>(scan));
    PushKey('#', 0x04);  // read instead when the extended key is dropped
    int expected = ExpectedExtendedCode(scan);
    EXPECT_EQ(ReadKeyCode(), expected < 0 ? '#' : expected) << "scan " << scan;
    platform::FlushKeyboard();
  }
}

TEST_F(KeyboardTest, NamedKeys) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x69, 233},  // Alt-F2
      {0x3B, 187},  // F1
      {0x44, 196},  // F10
      {0x0F, 143},  // Shift-Tab
      {0x10, 144},  // Alt-Q
      {0x8A, 144},  // shares its code with Alt-Q
      {0x8C, 146},  // and this one with Alt-E
      {0x85, 139},  // F11
      {0x48, 200},  // Up
      {0x53, 211},  // Del
  };
  for (const auto& [scan, code] : cases) {
    PushKey(0, scan);
    EXPECT_EQ(ReadKeyCode(), code) << "scan " << int{scan};
  }
}

TEST_F(KeyboardTest, OrdinaryKeysGiveTheirCharacter) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {'a', 0x1E}, {'\r', 0x1C}, {27, 0x01}, {0xE0, 0x48}, {0xFF, 0x00}, {'1', 0x4F},
  };
  for (const auto& [character, scan] : cases) {
    PushKey(character, scan);
    EXPECT_EQ(ReadKeyCode(), character);
  }
}

TEST_F(KeyboardTest, IdleProcRunsOnceEvenWithAKeyWaiting) {
  KeyIdleProc = CountIdle;
  PushKey('a', 0x1E);
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(IdleCalls, 1);
}

TEST_F(KeyboardTest, IdleProcRunsWhileWaiting) {
  KeyIdleProc = CountIdle;
  uint64_t start = platform::MonotonicMs();
  TypeZAfter(1000);
  EXPECT_EQ(ReadKeyCode(), 'z');
  EXPECT_GE(IdleCalls, 2);
  EXPECT_GE(platform::MonotonicMs() - start, 1000u);
}

TEST_F(KeyboardTest, DroppedKeyWaitsForTheNextWithoutIdling) {
  KeyIdleProc = CountIdle;
  PushKey(0, 0x01);
  PushKey(0, 0x4C);
  TypeZAfter(500);
  EXPECT_EQ(ReadKeyCode(), 'z');
  EXPECT_EQ(IdleCalls, 1);
}

TEST_F(KeyboardTest, FilterSeesAndChangesTheCode) {
  static std::vector<int> seen;
  seen.clear();
  KeyFilterProc = [](uint8_t& code) {
    seen.push_back(code);
    if (code == 233) code = 'Q';
  };
  PushKey(0, 0x69);
  PushKey('x', 0x2D);
  EXPECT_EQ(ReadKeyCode(), 'Q');
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_EQ(seen, (std::vector<int>{233, 'x'}));
}

TEST_F(KeyboardTest, ClickSoundsForEveryKeyRead) {
  PushKey('a', 0x1E);
  ReadKeyCode();
  EXPECT_TRUE(platform::testing::TakeTones().empty());

  KeyClick = true;
  PushKey(0, 0x01);  // dropped, but read and clicked
  PushKey('b', 0x30);
  EXPECT_EQ(ReadKeyCode(), 'b');
  std::vector<platform::testing::Tone> tones = platform::testing::TakeTones();
  ASSERT_EQ(tones.size(), 4u);
  for (int i = 0; i < 4; i += 2) {
    EXPECT_EQ(tones[i].hertz, 1000);
    EXPECT_EQ(tones[i].durationMs, 0u);
    EXPECT_EQ(tones[i + 1].hertz, 50);
    EXPECT_EQ(tones[i + 1].durationMs, 5u);
  }
}

TEST_F(KeyboardTest, StartUpClearsTheHooks) {
  KeyIdleProc = CountIdle;
  KeyFilterProc = [](uint8_t&) {};
  KeyClick = true;
  InitKeyboard();
  EXPECT_EQ(KeyIdleProc, nullptr);
  EXPECT_EQ(KeyFilterProc, nullptr);
  EXPECT_FALSE(KeyClick);
  EXPECT_FALSE(MouseFound);
}

TEST_F(KeyboardTest, PauseLastsOneStepLessThanAsked) {
  const std::pair<int16_t, uint64_t> cases[] = {
      {-500, 0}, {0, 0}, {100, 0}, {150, 0}, {199, 0}, {200, 100},
      {300, 200}, {1050, 900}, {32000, 31900},
  };
  for (const auto& [ms, lasts] : cases) {
    uint64_t start = platform::MonotonicMs();
    PauseUntilKey(ms);
    EXPECT_EQ(platform::MonotonicMs() - start, lasts) << ms;
  }
}

TEST_F(KeyboardTest, KeyEndsThePauseAndIsDropped) {
  uint64_t start = platform::MonotonicMs();
  TypeZAfter(250);
  PauseUntilKey(32000);
  EXPECT_EQ(platform::MonotonicMs() - start, 300u);
  EXPECT_FALSE(KeyPressed());
}

// An extended key that ReadKeyCode has no code for (Alt-Backspace, Alt-Tab,
// ...) ends the pause as any key does and is not left waiting. A 'z' much
// later stands for the next key a sysop would press.
TEST_F(KeyboardTest, AKeyWithoutACodeEndsThePauseToo) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"Alt-Backspace", 0x0E}, {"Alt-Tab", 0xA5}, {"Alt-Esc", 0x01}, {"keypad 5", 0x4C}, {"past the table", 0x8D},
  };
  static uint8_t Scan = 0;
  for (const auto& [name, scan] : cases) {
    SCOPED_TRACE(name);
    platform::testing::Reset();
    InitKeyboard();
    Scan = scan;
    platform::testing::AtMs(250, [](void*) { PushKey(0, Scan); }, nullptr);
    TypeZAfter(100000);
    PauseUntilKey(32000);
    EXPECT_EQ(platform::MonotonicMs(), 300u);
    EXPECT_FALSE(KeyPressed());
  }
}

// Keys without a code in front of one with a code: the pause ends and
// none of them is left.
TEST_F(KeyboardTest, ThePauseTakesTheKeysThatEndedIt) {
  PushKey(0, 0xA5);
  PushKey(0, 0x0E);
  PushKey('q', 0x10);
  PauseUntilKey(32000);
  EXPECT_EQ(platform::MonotonicMs(), 100u);
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
