// Reading the console device: a handle read takes a line from the keyboard,
// ended by CR LF as DOS gave it, and hands it out as far as each read asks.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/files/file_table.h"

namespace platform::internal {
namespace {

std::string PendingLine;

}  // namespace

uint32_t ReadConsoleBytes(void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (PendingLine.empty()) PendingLine = ReadLine() + "\r\n";
  const uint32_t taken = static_cast<uint32_t>(std::min<size_t>(count, PendingLine.size()));
  std::memcpy(buffer, PendingLine.data(), taken);
  PendingLine.erase(0, taken);
  return taken;
}

void ForgetConsoleInput() { PendingLine.clear(); }

}  // namespace platform::internal
