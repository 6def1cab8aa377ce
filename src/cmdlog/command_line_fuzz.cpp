// Fuzz target: switch lookups on arbitrary command lines. The first byte
// chooses how many of the following bytes form the switch name; the rest
// is the command line (cut as the start-up step cuts it, and uncut).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdlog/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nameLength = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string_view name = input.substr(1, nameLength);
  const std::string_view line = input.substr(1 + nameLength);
  for (const std::size_t limit : {kCommandLineMax, line.size()}) {
    CommandLine.assign(line.substr(0, limit));
    (void)SwitchPresent(name);
    (void)SwitchValue(name);
    (void)SwitchText(name);
    for (const bool wantsValue : {false, true}) {
      const std::size_t p = FindSwitch(name, wantsValue);
      if (p > CommandLine.size()) __builtin_trap();
      (void)ValueTextAt(p + name.size() + 1);
    }
    for (std::size_t a = 0; a <= CommandLine.size() + 1; ++a) (void)ValueTextAt(a);
  }
  return 0;
}
