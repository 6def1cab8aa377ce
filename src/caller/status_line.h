// The status block: three rows at the top of the local screen with the
// caller's minutes left, for the sysop only.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t kStatusTextMax = 80;

// The texts of the status block, at most kStatusTextMax characters each
// (longer ones are cut when drawn); empty at start-up. An empty
// StatusLabel means no status block.
extern std::string StatusLabel;
extern std::string StatusTitle;

// With a port in use: ends the program (an empty line on the standard
// screen output, exit code 0) when the carrier is gone; otherwise, unless
// StatusLabel is empty, draws row 1 (StatusLabel, " has ", the minutes
// left, " minutes left ", centred), row 2 (StatusTitle, centred) and row 3
// (a double line) in yellow on blue straight into the video buffer. The
// cursor does not move and nothing reaches the caller. In local mode
// nothing happens.
void StatusLine();
