#include "util/local_screen.h"

#include "platform/console.h"

void ShowLocalLine(std::string_view line) {
  platform::ConsoleWrite(line);
  platform::ConsoleWrite("\r\n");
}
