// How long until the board's next scheduled event: a withdrawal never
// grants time past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads `dir` + "SFEVENTS.DAT" whole through the record library (a dir of
// more than 3 characters gets a trailing "\" when it lacks one) and gives
// the minutes from now to the earliest pending kind-2 event of today
// (negative when it has passed), else to the earliest kind-2 event of
// today's day at that time tomorrow, else 2880. A step of the record
// library that fails (no memory, the file missing or busy, a failed close)
// ends the program with the library's framed report.
int32_t MinutesToNextEvent(std::string_view dir);

// The name MinutesToNextEvent reads in `dir`: dir, with the trailing "\"
// it adds, and SFEVENTS.DAT.
std::string EventFilePath(std::string_view dir);

// Whether MinutesToNextEvent could open the event file in `dir` now:
// opened as it opens it and closed again, without the library's report.
// Gives 0, or the status of the step that failed (the open's DOS code, a
// busy code after the library's retries, kNoRecord without memory).
int32_t EventFileOpens(std::string_view dir);
