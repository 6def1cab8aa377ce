// The line editor over WaitKey, and its echo: an echoed key goes straight
// to the port and the standard screen output, without the output's pacing
// or carrier test.
#include "caller/line_input.h"

#include <algorithm>

#include "caller/caller_output.h"
#include "caller/port_in_use.h"
#include "caller/status_line.h"
#include "caller/wait_key.h"
#include "serial/serial.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;

void ToPort(uint16_t port, std::string_view bytes) {
  if (port == 0) return;
  for (const char c : bytes) PortWrite(port, static_cast<uint8_t>(c));
}

}  // namespace

void EchoKey(uint8_t ch) {
  const uint16_t port = CallerPortInUse();
  if (ch == kEnter) {
    ToPort(port, "\n");
    ShowLocalText("\n");
  }
  if (ch == kBackspace) {
    ToPort(port, "\b ");
    ShowLocalText("\b ");
  }
  // The branches above do not return, because the key itself, sent here, completes their
  // sequences: 13 gives line feed then carriage return, 8 gives backspace, space, backspace.
  const char key = static_cast<char>(ch);
  ToPort(port, std::string_view(&key, 1));
  ShowLocalText(std::string_view(&key, 1));
}

void InputLine(std::string& answer, int maxLength, std::string_view defaultAnswer) {
  // Clamped before the cast, since a negative maxLength would turn into a huge size_t; as 0 it
  // lets no key in.
  const std::size_t longest = static_cast<std::size_t>(std::clamp<int>(maxLength, 0, kMaxText));
  answer = CutText(answer);
  SendText(answer);
  uint8_t ch = 0;
  do {
    ch = WaitKey();
    if (ch == kBackspace) {
      // Tested inside the branch: joined to the condition above, a backspace on an empty answer
      // would reach the else and be added as character 8.
      if (!answer.empty()) {
        answer.pop_back();
        EchoKey(kBackspace);
      }
    } else if (answer.size() < longest && ch != kEnter) {
      answer.push_back(static_cast<char>(ch));
      EchoKey(ch);
    }
    StatusLine();
  } while (ch != kEnter);
  if (answer.empty()) {
    SendText(defaultAnswer);
    answer = CutText(defaultAnswer);
  }
  // Echoed only now, so that a default is shown before the line break.
  EchoKey(kEnter);
}
