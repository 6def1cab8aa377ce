// The local test run's door information file.
#include "host/local_test_file.h"

#include <string>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "fileio/shared_text.h"
#include "host/host_directory.h"
#include "util/clock_text.h"
#include "util/dos_error_text.h"
#include "util/host_path_text.h"
#include "util/io_result.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

std::string FlagText(bool value) { return value ? "TRUE" : "FALSE"; }

// The create's result, reported as any unexpected I/O failure is; under
// /DEBUG with the host path the name led to, on the screen and in the log.
void ReportCreateResult(const std::string& fileName) {
  const std::string context = "Unable to create the file " + fileName;
  if (!SwitchPresent("/DEBUG")) {
    ReportIOError(context);
    return;
  }
  // Taking the code here uses up the stored result, which is why it is put back below:
  // ReportIOError gets no code as an argument and works from the stored one.
  const uint16_t rc = TakeIOResult();
  if (rc != 0) {
    LogLine(".   " + context + " (host path " + HostPathText(fileName) + "): " + DosErrorText(rc));
  }
  SetIOResult(rc);
  ReportIOError(context, HostPathLine(fileName));
}

}  // namespace

void LocalTestMode(const std::string& fileName) {
  ShowLocalLine("<<<<<     Running this program locally     >>>>>");
  SharedText f;
  AssignSharedText(f, fileName);
  RewriteText(f);
  // Must come between the create and the first write: a failed create ends the program here,
  // before any line is put out.
  ReportCreateResult(fileName);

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
  // Each line goes out as it stands in the array; an empty host directory still takes up its line,
  // which keeps the later ones in place.
  for (const std::string& line : lines) WriteTextLine(f, line);
  CloseText(f);
}
