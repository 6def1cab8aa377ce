// Fuzzes the escape interpreter: any bytes, cut anywhere across two
// writes, keep the cursor on the screen and act as the uncut bytes do.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/console/ansi.h"

using platform::console::AnsiState;
using platform::console::AnsiWrite;
using platform::console::CellScreen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CellScreen whole, split;
  AnsiState wholeState, splitState;
  platform::console::ResetScreen(whole);
  platform::console::ResetScreen(split);
  AnsiWrite(wholeState, whole, bytes);
  AnsiWrite(splitState, split, bytes.substr(0, cut < bytes.size() ? cut : bytes.size()));
  AnsiWrite(splitState, split, bytes.substr(cut < bytes.size() ? cut : bytes.size()));
  if (whole.column < 0 || whole.column >= platform::kScreenColumns) std::abort();
  if (whole.row < 0 || whole.row >= platform::kScreenRows) std::abort();
  if (whole.column != split.column || whole.row != split.row || whole.attribute != split.attribute) std::abort();
  if (std::memcmp(whole.cells, split.cells, sizeof whole.cells) != 0) std::abort();
  return 0;
}
