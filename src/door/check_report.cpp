// The report's lines go out as they are made, so that a step that takes
// its time (a busy file retried) shows what came before it.
#include "door/check_report.h"

#include <string>

#include "platform/tool.h"

namespace {

int Failures = 0;

void Write(std::string_view label, std::string_view what) {
  std::string line(label);
  line.resize(6, ' ');
  line += what;
  line += '\n';
  platform::WriteStandardOutput(line);
}

}  // namespace

void StartCheckReport() { Failures = 0; }

void ReportOk(std::string_view what) { Write("OK", what); }

void ReportNote(std::string_view what) { Write("NOTE", what); }

void ReportFail(std::string_view what) {
  ++Failures;
  Write("FAIL", what);
}

void ReportDetail(std::string_view text) { Write("", text); }

void ReportLine(std::string_view text) {
  platform::WriteStandardOutput(std::string(text) + "\n");
}

int CheckFailures() { return Failures; }

int EndCheckReport() {
  if (Failures == 0) {
    ReportLine("A call would work.");
    return 0;
  }
  ReportLine("A call would not work as set up: " + std::to_string(Failures) +
             (Failures == 1 ? " step failed (FAIL above)." : " steps failed (FAIL above)."));
  return 1;
}
