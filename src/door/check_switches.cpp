// Each known switch is looked up with the door's own lookups; what it
// covers of the command line is its name and, for a value, the separator
// and the value as the value walk takes it in.
#include "door/check_switches.h"

#include <algorithm>

#include "cmdlog/command_line.h"
#include "util/strings.h"

// Lists the door's switches and works out which parts of CommandLine they claim and which words
// are left unclaimed. TakenSwitches walks this table and records each found switch as a 1-based,
// inclusive span. IgnoredWords needs those spans and the same unchanged CommandLine, since it
// marks them by position.
const std::vector<KnownSwitch>& KnownSwitches() {
  static const std::vector<KnownSwitch> known = {
      {"/M", SwitchKind::kNumber},        {"/F", SwitchKind::kNumber},
      {"/T", SwitchKind::kNumber},        {"/NOLABELS", SwitchKind::kPresence},
      {"/L", SwitchKind::kPresence},      {"/DAT", SwitchKind::kText},
      {"/POS", SwitchKind::kText},        {"/ANSI", SwitchKind::kPresence},
      {"/SYSOP", SwitchKind::kPresence},  {"/FRONTEND", SwitchKind::kPresence},
      {"/DTELOCK", SwitchKind::kPresence}, {"/DOOR.SYS", SwitchKind::kPresence},
      {"/DEBUG", SwitchKind::kPresence},  {"/P", SwitchKind::kText},
      {"/LOG", SwitchKind::kText},        {"/NOLOG", SwitchKind::kPresence},
      {"/cmdline", SwitchKind::kText},
  };
  return known;
}

std::vector<TakenSwitch> TakenSwitches() {
  std::vector<TakenSwitch> taken;
  for (const KnownSwitch& known : KnownSwitches()) {
    const bool wantsValue = known.kind != SwitchKind::kPresence;
    // Passing wantsValue matters: in " /M 100" the lookup gives 0 for /M, so both words end up
    // ignored.
    const std::size_t at = FindSwitch(known.name, wantsValue);
    if (at == 0) continue;
    TakenSwitch one;
    one.name = known.name;
    one.kind = known.kind;
    one.first = at;
    // In " /M=5" the name spans 2 to 3, so the value walk starts at 3 + 2 = 5, past the separator.
    one.last = at + known.name.size() - 1;
    if (wantsValue) {
      // The ":" or "=" and the value, when the switch does not end the line.
      if (one.last < CommandLine.size()) one.last = ValueEndAt(one.last + 2);
      one.text = SwitchText(known.name);
    }
    if (known.kind == SwitchKind::kNumber) {
      one.number = SwitchValue(known.name);
      // Parsed again just for the flag; "1O0" and a blank text both leave it false.
      int32_t parsed = 0;
      int failPos = 0;
      const std::string trimmed = TrimChar('B', ' ', one.text);
      one.numberValid = !trimmed.empty() && ParseNumber(trimmed, parsed, failPos);
    }
    taken.push_back(one);
  }
  // Table order differs from typed order: /M comes first in the table even when typed last.
  std::sort(taken.begin(), taken.end(),
            [](const TakenSwitch& a, const TakenSwitch& b) { return a.first < b.first; });
  return taken;
}

std::vector<std::string> IgnoredWords(const std::vector<TakenSwitch>& taken) {
  // One extra element lets the 1-based positions index directly; element 0 stays unused.
  std::vector<bool> covered(CommandLine.size() + 1, false);
  for (const TakenSwitch& one : taken) {
    for (std::size_t i = one.first; i <= one.last && i <= CommandLine.size(); ++i) covered[i] = true;
  }
  std::vector<std::string> words;
  std::string word;
  bool quoting = false;
  auto endWord = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t i = 1; i <= CommandLine.size(); ++i) {
    const char c = CommandLine[i - 1];
    if (covered[i]) {
      endWord();
      // A quote left open before a switch must not swallow the blanks after it.
      quoting = false;
      continue;
    }
    if (!quoting && c == ' ') {
      endWord();
      continue;
    }
    // Splits "/tmp/x.log" into "/tmp" and "/x.log"; inside quotes it stays whole.
    if (!quoting && (c == '/' || c == '-')) endWord();
    if (c == '"' || c == '\'') quoting = !quoting;
    word.push_back(c);
  }
  endWord();
  return words;
}
