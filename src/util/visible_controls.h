// Control characters made visible, as `cat -v` shows them: for text from
// outside the program (names, paths, values read from files) on its way
// into a line-structured file, where a line feed or an escape sequence in
// it must not act.
#pragma once

#include <string>
#include <string_view>

// `text` with each byte 0 to 31 written as ^@ to ^_ and 127 as ^?; every
// other byte stays as it is.
std::string VisibleControls(std::string_view text);
