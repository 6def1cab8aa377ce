// The admin program's lines in the door's activity log, in the log's own
// form (eight blanks, the text, CR LF; action lines begin with ".   "),
// each saying who made the change and when:
//
//   .   Admin alice 2026-07-03 09:05:30: JOHN SMITH added 5 minutes, 10 to 15
//
// Names are written as the door writes them, in code page 437.
#pragma once

#include <string>
#include <string_view>

// Names the log (a DOS name or a host path; empty: no log) and the user
// whose changes it records.
void StartAdminLog(std::string_view path, std::string_view user);

// Whether the log can take the lines of a change: true unless the log is
// missing and a new one could not be given its directory's owner and
// group (SharedFileMayBeMade, admin_session.h, which says so and sets
// `code`).
bool AdminLogMayBeMade(int& code);

// Appends one line for a change described by `what`; nothing without a
// log. The line is written in one write, which lands whole or not at all,
// at the log's end-of-text mark (a missing log made with its directory's
// owner and group, as every file the program makes); a log that cannot be
// opened or written
// sends it, unindented, to the door's fallback log (C:\PRIVATE.LOG) as the
// door's own lines go; where that fails too, the standard error says so
// and gives the line. It never ends the program: the change the line
// records stands whatever becomes of the line.
void LogAdminChange(std::string_view what);
