// The report of the set-up check, on the standard output: one line for
// each step, beginning "OK", "NOTE" or "FAIL" (a FAIL says what to do),
// with lines of detail under it, and at the end whether a call would work.
#pragma once

#include <string_view>

// Starts a report: no failure counted yet.
void StartCheckReport();

// A step that works as it is.
void ReportOk(std::string_view what);
// Something the sysop should know that does not keep a call from working.
void ReportNote(std::string_view what);
// A step that would keep a call from working as set up: what and what to do.
void ReportFail(std::string_view what);
// A line of detail under the step before, indented.
void ReportDetail(std::string_view text);
// A line of its own, not indented.
void ReportLine(std::string_view text);

// The FAIL lines so far.
int CheckFailures();

// The last line: "A call would work." or how many steps failed; gives the
// exit status, 0 when a call would work, 1 otherwise.
int EndCheckReport();
