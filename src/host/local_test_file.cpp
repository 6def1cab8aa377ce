// The local test run's door information file.
#include "host/local_test_file.h"

#include <string>

#include "cmdlog/command_line.h"
#include "fileio/shared_text.h"
#include "host/host_directory.h"
#include "util/clock_text.h"
#include "util/dos_error_text.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

// Writes a door information file for a sysop running the door locally, using fixed values, command
// line switches, the clock and FindHostDirectory. LocalTestMode shows its banner, creates the
// file, reports a failed create, and then writes the lines in order and closes. Flags are written
// as the words TRUE and FALSE.
std::string FlagText(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

void LocalTestMode(const std::string& fileName) {
  ShowLocalLine("<<<<<     Running this program locally     >>>>>");
  SharedText f;
  AssignSharedText(f, fileName);
  RewriteText(f);
  ReportIOError("Unable to create the file " + fileName);

  std::string position = SwitchText("/POS");
  const std::string lines[] = {
      position.empty() ? "0" : position,
      "Sysop",
      "Sysop",
      "Sysop",
      "0",
      "0",
      "255",
      "999",
      FindHostDirectory(),
      FlagText(SwitchPresent("/ANSI")),
      "999",
      "0",
      "0",
      "255",
      NumberText(SecondsSinceMidnight()),
      "0",
      FlagText(SwitchPresent("/SYSOP")),
      FlagText(SwitchPresent("/FRONTEND")),
      FlagText(SwitchPresent("/DTELOCK")),
      "19200",
      "FALSE",
      "1",
      "1",
      "1",
      "2",
      "3",
      "4",
      "5",
      "6",
      "7",
      "(555) 010-2468",
      "Lakeview, OH",
  };
  for (const std::string& line : lines) WriteTextLine(f, line);
  CloseText(f);
}
