// A file named on vortan-admin's command line (an import, a backup to
// restore), read whole.
#pragma once

#include <string>

// Reads the file `name` (a DOS name or a host path) whole, as others may
// write it meanwhile (read deny-none), up to 64 MiB. False, with the
// refusal said and `code` set, for a file that cannot be read or is
// larger.
bool ReadInputFile(const std::string& name, std::string& text, int& code);
