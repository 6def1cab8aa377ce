/*
 * Passes text unchanged to the standard output; the line form makes two writes.
 */
#include "util/local_screen.h"

#include "platform/console.h"

void ShowLocalLine(std::string_view line) {
  platform::StandardOutputWrite(line);
  platform::StandardOutputWrite("\r\n");
}

void ShowLocalText(std::string_view text) { platform::StandardOutputWrite(text); }
