// The telnet filter: what reaches the UART from the client, and what the
// filter answers.
#include "platform/pc/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::pc {
namespace {

// Both fields are std::string because a zero byte and a 255 are ordinary content here, and
// std::string compares by length and byte.
struct Filtered {
  std::string data;
  std::string answers;
};

// Feeds `input` through `filter`, taking the answers as they come.
Filtered Feed(TelnetFilter& filter, const std::string& input) {
  Filtered out;
  for (char c : input) {
    // TelnetReceive writes this only when it returns true, so a consumed byte adds nothing to
    // out.data.
    uint8_t data = 0;
    // A plain char may be signed, so 255 can arrive as -1; the cast turns it back into 255 before
    // the filter compares it with IAC.
    if (TelnetReceive(filter, static_cast<uint8_t>(c), data)) out.data += static_cast<char>(data);
    out.answers.append(reinterpret_cast<const char*>(filter.answers.data()), filter.answerLength);
    // Setting the length to zero is all it takes to empty the queue, since new answers are written
    // from that index. Doing so after each byte keeps the queue from filling, so no answer is
    // dropped in tests that go through Feed.
    filter.answerLength = 0;
  }
  return out;
}

// Appends one byte at a time so that a zero stays in the text, where a C string literal would end
// at it.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

// The tests use their own numbers rather than the constants of telnet.h, so a wrong value there
// fails a row instead of changing both sides alike.
constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
// NAWS and TTYPE stand for options the filter refuses either way. ECHO is offered but not accepted
// from the client, while SGA and BINARY are both offered and accepted.
constexpr int kNop = 241, kAyt = 246, kBrk = 243, kNaws = 31, kTtype = 24, kEcho = 1, kSga = 3, kBinary = 0;

TEST(Telnet, FiltersDataAndAnswersRequests) {
  struct Row {
    const char* name;
    std::string input;
    std::string data;
    std::string answers;
  };
  // In the row "\r\r\n" the second CR is data, as only NUL or LF is dropped after a CR, and it
  // arms the drop again, so the LF goes. In the repeated-request row the final WONT NAWS gets no
  // answer because DONT has already put the client's side at off.
  const Row rows[] = {
      {"plain data", "hello", "hello", ""},
      {"IAC IAC is 255", Bytes({'a', kIac, kIac, 'b'}), Bytes({'a', 255, 'b'}), ""},
      {"CR NUL and CR LF read as CR", "a\r" + Bytes({0}) + "b\r\nc\rd", "a\rb\rc\rd", ""},
      {"LF or NUL not after CR stay", "\n" + Bytes({0}) + "\r\r\n", "\n" + Bytes({0}) + "\r\r", ""},
      {"commands consumed", Bytes({'x', kIac, kNop, kIac, kAyt, kIac, kBrk, 'y'}), "xy", ""},
      {"subnegotiation consumed, 255 inside it too",
       Bytes({'a', kIac, kSb, kTtype, 0, 'v', 't', kIac, kIac, '1', kIac, kSe, 'b'}), "ab", ""},
      {"subnegotiation cut short by another command",
       Bytes({kIac, kSb, kNaws, 0, 80, kIac, kDo, kEcho, 'z'}), "z", Bytes({kIac, kWill, kEcho})},
      {"DO of what we offer gets WILL",
       Bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kDo, kBinary}), "",
       Bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kWill, kBinary})},
      {"DO of anything else gets WONT", Bytes({kIac, kDo, kNaws}), "", Bytes({kIac, kWont, kNaws})},
      {"WILL of what we accept gets DO, else DONT",
       Bytes({kIac, kWill, kBinary, kIac, kWill, kTtype, kIac, kWill, kNaws}), "",
       Bytes({kIac, kDo, kBinary, kIac, kDont, kTtype, kIac, kDont, kNaws})},
      {"DONT gets WONT, WONT gets DONT", Bytes({kIac, kDont, kEcho, kIac, kWont, kSga}), "",
       Bytes({kIac, kWont, kEcho, kIac, kDont, kSga})},
      {"a request repeated gets no second answer",
       Bytes({kIac, kDo, kEcho, kIac, kDo, kEcho, kIac, kWill, kNaws, kIac, kWill, kNaws, kIac, kWont, kNaws}), "",
       Bytes({kIac, kWill, kEcho, kIac, kDont, kNaws})},
      {"a change of mind is answered", Bytes({kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDo, kEcho}), "",
       Bytes({kIac, kWill, kEcho, kIac, kWont, kEcho, kIac, kWill, kEcho})},
      {"stray SE and bytes below 240 after IAC consumed", Bytes({kIac, kSe, kIac, 'q', 'r'}), "r", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new filter: the sides remember what was answered, so an ECHO request in one
    // row would silence the same request in a later one.
    TelnetFilter filter;
    const Filtered out = Feed(filter, row.input);
    EXPECT_EQ(out.data, row.data);
    EXPECT_EQ(out.answers, row.answers);
  }
}

TEST(Telnet, CommandsCarryOverFromOneReadToTheNext) {
  // This input passes through all five states, so some cut falls in each: after IAC, after SB,
  // after the IAC inside the subnegotiation, and after DO. One cut also separates CR from its NUL,
  // which tests afterCr across reads.
  const std::string input = Bytes({'a', kIac, kSb, kTtype, 0, 'x', kIac, kSe, kIac, kDo, kEcho, 'b', kIac, kIac, '\r', 0, 'c'});
  // Cuts at 0 and at input.size() are included, so an empty first or second read must change
  // nothing.
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    TelnetFilter filter;
    Filtered first = Feed(filter, input.substr(0, cut));
    // The same filter takes both halves; its fields are the only thing that links the two reads.
    const Filtered second = Feed(filter, input.substr(cut));
    EXPECT_EQ(first.data + second.data, Bytes({'a', 'b', 255, '\r', 'c'})) << "cut at " << cut;
    EXPECT_EQ(first.answers + second.answers, Bytes({kIac, kWill, kEcho})) << "cut at " << cut;
  }
}

TEST(Telnet, AnswersNeverOutgrowTheirRoom) {
  TelnetFilter filter;
  for (int i = 0; i < 1000; ++i) {
    uint8_t data = 0;
    // Switching between DO and DONT makes each request differ from the last answer, so each queues
    // 3 bytes until 32 answers fill the 96. After that the side stays off, as the last kept answer
    // was WONT, and nothing more is queued.
    for (int b : {kIac, i % 2 ? kDont : kDo, kEcho}) TelnetReceive(filter, static_cast<uint8_t>(b), data);
  }
  EXPECT_LE(filter.answerLength, kTelnetAnswerRoom);
  EXPECT_EQ(filter.answerLength % 3, 0u) << "only whole answers are kept";
  // Once the line has taken them, a repeated request is answered again.
  filter.answerLength = 0;
  // Sending both DO and DONT means at least one of them differs from the side last recorded,
  // whichever that was.
  const Filtered out = Feed(filter, Bytes({kIac, kDo, kEcho, kIac, kDont, kEcho}));
  EXPECT_FALSE(out.answers.empty());
}

TEST(Telnet, Data255GoesOutDoubled) {
  uint8_t out[2] = {};
  ASSERT_EQ(TelnetEncode(0xFF, out), 2u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  // Only 255 grows: a CR is encoded as one byte, with no NUL or LF added after it.
  ASSERT_EQ(TelnetEncode('\r', out), 1u);
  EXPECT_EQ(out[0], '\r');
}

}  // namespace
}  // namespace platform::pc
