// The telnet filter: what reaches the UART from the client, and what the
// filter answers.
#include "platform/pc/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::pc {
namespace {

struct Filtered {
  std::string data;
  std::string answers;
};

// Feeds `input` through `filter`, taking the answers as they come.
Filtered Feed(TelnetFilter& filter, const std::string& input) {
  Filtered out;
  for (char c : input) {
    uint8_t data = 0;
    if (TelnetReceive(filter, static_cast<uint8_t>(c), data)) out.data += static_cast<char>(data);
    out.answers.append(reinterpret_cast<const char*>(filter.answers.data()), filter.answerLength);
    filter.answerLength = 0;
  }
  return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int NOP = 241, AYT = 246, BRK = 243, NAWS = 31, TTYPE = 24, ECHO = 1, SGA = 3, BINARY = 0;

TEST(Telnet, FiltersDataAndAnswersRequests) {
  struct Row {
    const char* name;
    std::string input;
    std::string data;
    std::string answers;
  };
  const Row rows[] = {
      {"plain data", "hello", "hello", ""},
      {"IAC IAC is 255", Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', 255, 'b'}), ""},
      {"CR NUL and CR LF read as CR", "a\r" + Bytes({0}) + "b\r\nc\rd", "a\rb\rc\rd", ""},
      {"LF or NUL not after CR stay", "\n" + Bytes({0}) + "\r\r\n", "\n" + Bytes({0}) + "\r\r", ""},
      {"commands consumed", Bytes({'x', IAC, NOP, IAC, AYT, IAC, BRK, 'y'}), "xy", ""},
      {"subnegotiation consumed, 255 inside it too",
       Bytes({'a', IAC, SB, TTYPE, 0, 'v', 't', IAC, IAC, '1', IAC, SE, 'b'}), "ab", ""},
      {"subnegotiation cut short by another command",
       Bytes({IAC, SB, NAWS, 0, 80, IAC, DO, ECHO, 'z'}), "z", Bytes({IAC, WILL, ECHO})},
      {"DO of what we offer gets WILL",
       Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY}), "",
       Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY})},
      {"DO of anything else gets WONT", Bytes({IAC, DO, NAWS}), "", Bytes({IAC, WONT, NAWS})},
      {"WILL of what we accept gets DO, else DONT",
       Bytes({IAC, WILL, BINARY, IAC, WILL, TTYPE, IAC, WILL, NAWS}), "",
       Bytes({IAC, DO, BINARY, IAC, DONT, TTYPE, IAC, DONT, NAWS})},
      {"DONT gets WONT, WONT gets DONT", Bytes({IAC, DONT, ECHO, IAC, WONT, SGA}), "",
       Bytes({IAC, WONT, ECHO, IAC, DONT, SGA})},
      {"a request repeated gets no second answer",
       Bytes({IAC, DO, ECHO, IAC, DO, ECHO, IAC, WILL, NAWS, IAC, WILL, NAWS, IAC, WONT, NAWS}), "",
       Bytes({IAC, WILL, ECHO, IAC, DONT, NAWS})},
      {"a change of mind is answered", Bytes({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DO, ECHO}), "",
       Bytes({IAC, WILL, ECHO, IAC, WONT, ECHO, IAC, WILL, ECHO})},
      {"stray SE and bytes below 240 after IAC consumed", Bytes({IAC, SE, IAC, 'q', 'r'}), "r", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TelnetFilter filter;
    const Filtered out = Feed(filter, row.input);
    EXPECT_EQ(out.data, row.data);
    EXPECT_EQ(out.answers, row.answers);
  }
}

TEST(Telnet, CommandsCarryOverFromOneReadToTheNext) {
  const std::string input = Bytes({'a', IAC, SB, TTYPE, 0, 'x', IAC, SE, IAC, DO, ECHO, 'b', IAC, IAC, '\r', 0, 'c'});
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    TelnetFilter filter;
    Filtered first = Feed(filter, input.substr(0, cut));
    const Filtered second = Feed(filter, input.substr(cut));
    EXPECT_EQ(first.data + second.data, Bytes({'a', 'b', 255, '\r', 'c'})) << "cut at " << cut;
    EXPECT_EQ(first.answers + second.answers, Bytes({IAC, WILL, ECHO})) << "cut at " << cut;
  }
}

TEST(Telnet, AnswersNeverOutgrowTheirRoom) {
  TelnetFilter filter;
  for (int i = 0; i < 1000; ++i) {
    uint8_t data = 0;
    for (int b : {IAC, i % 2 ? DONT : DO, ECHO}) TelnetReceive(filter, static_cast<uint8_t>(b), data);
  }
  EXPECT_LE(filter.answerLength, kTelnetAnswerRoom);
  EXPECT_EQ(filter.answerLength % 3, 0u) << "only whole answers are kept";
  // Once the line has taken them, a repeated request is answered again.
  filter.answerLength = 0;
  const Filtered out = Feed(filter, Bytes({IAC, DO, ECHO, IAC, DONT, ECHO}));
  EXPECT_FALSE(out.answers.empty());
}

TEST(Telnet, Data255GoesOutDoubled) {
  uint8_t out[2] = {};
  ASSERT_EQ(TelnetEncode(0xFF, out), 2u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  ASSERT_EQ(TelnetEncode('\r', out), 1u);
  EXPECT_EQ(out[0], '\r');
}

}  // namespace
}  // namespace platform::pc
