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
#include <vector>

// Names the log (a DOS name or a host path; empty: no log) and the user
// whose changes it records.
void StartAdminLog(std::string_view path, std::string_view user);

// Whether the log can take the lines of a change: true unless the log is
// missing and a new one could not be given its directory's owner and
// group (SharedFileMayBeMade, admin_session.h, which says so and sets
// `code`).
bool AdminLogMayBeMade(int& code);

// Appends one line for each change described in `whats`, all with the
// same date and time; nothing without a log. The lines go to the log's
// end-of-text mark (a missing log made with its directory's owner and
// group, as every file the program makes) in writes of whole lines, each
// of which lands whole or not at all, so that the lines of another node
// fall only between them. The lines that a log that cannot be opened or
// written did not take go, unindented, to the door's fallback log
// (C:\PRIVATE.LOG) as the door's own lines go; where that fails too, the
// standard error says so and gives each line it did not take. It never
// ends the program: the change the lines record stands whatever becomes of
// them.
void LogAdminChanges(const std::vector<std::string>& whats);

// LogAdminChanges of one line.
void LogAdminChange(std::string_view what);
