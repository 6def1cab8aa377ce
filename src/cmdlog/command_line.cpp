// Switch lookups on the command line. Every lookup searches the whole text
// afresh; nothing is cached.
#include "cmdlog/command_line.h"

#include "util/strings.h"

std::string CommandLine;

namespace {

bool IsValueTerminator(char c) { return c == ' ' || c == '-' || c == '/'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

std::size_t FindSwitch(std::string_view name, bool wantsValue) {
  if (CommandLine.empty() || name.empty()) return 0;
  // The work copy: "-" may stand for "/"; only the copy changes.
  std::string work = UpperText(CommandLine);
  for (char& c : work) {
    if (c == '-') c = '/';
  }
  const std::string wanted = UpperText(name);
  std::size_t searchFrom = 0;  // 0-based: positions after s
  for (;;) {
    const std::size_t found = work.find(wanted, searchFrom);
    if (found == std::string::npos) return 0;
    const std::size_t p = found + 1;                   // 1-based start
    const std::size_t e = p + wanted.size() - 1;       // 1-based last character
    if (e == work.size()) return p;
    const char next = work[e];                         // the character at e + 1
    if (!wantsValue && (next == ' ' || next == '/')) return p;
    if (wantsValue && (next == ':' || next == '=')) return p;
    searchFrom = p;  // the next search starts after this occurrence's first character
  }
}

namespace {

// The value walk from `position`: the text it collects, and in `last` the
// 1-based position of the last character it took in (position - 1 when it
// took none).
std::string WalkValue(std::size_t position, std::size_t& last) {
  const std::size_t length = CommandLine.size();
  last = position - 1;
  if (position < 1 || position > length) return {};
  if (IsValueTerminator(CommandLine[position - 1])) return {};
  std::string value;
  bool quoting = false;
  for (std::size_t i = position; i <= length; ++i) {
    const char c = CommandLine[i - 1];
    last = i;
    if (IsQuote(c)) {
      quoting = !quoting;
    } else if (value.size() < kMaxText) {
      value.push_back(c);
    }
    if (i != length && !quoting && IsValueTerminator(CommandLine[i])) break;
  }
  return value;
}

}  // namespace

std::string ValueTextAt(std::size_t position) {
  std::size_t last = 0;
  return WalkValue(position, last);
}

std::size_t ValueEndAt(std::size_t position) {
  std::size_t last = 0;
  WalkValue(position, last);
  return last;
}

bool SwitchPresent(std::string_view name) { return FindSwitch(name, false) != 0; }

std::string SwitchText(std::string_view name) {
  const std::size_t p = FindSwitch(name, true);
  if (p == 0) return {};
  return ValueTextAt(p + name.size() + 1);
}

int32_t SwitchValue(std::string_view name) {
  const std::size_t p = FindSwitch(name, true);
  if (p == 0) return 0;
  const std::string text = TrimChar('B', ' ', ValueTextAt(p + name.size() + 1));
  if (text.empty()) return 0;
  int32_t value = 0;
  int failPos = 0;
  return ParseNumber(text, value, failPos) ? value : 0;
}
