// Writing the board's files on this host: whole files from bytes, read
// back whole, and their last-written time set to a chosen local time so
// that "the newest door information file" can be arranged.
#pragma once

#include <string>
#include <string_view>

namespace boardfiles {

// Writes `bytes` as the whole file at host path `path` (created or
// emptied). False when the host refuses.
bool WriteHostFile(const std::string& path, std::string_view bytes);

// The whole file at `path`; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

// Makes a new empty directory under the host's temporary directory, its
// name beginning with `stem`; "" when the host refuses.
std::string MakeTempDirectory(std::string_view stem);

// Removes `path` and everything under it.
void RemoveTree(const std::string& path);

// Sets the file's last-written time to the local date and time given.
// False when the host refuses.
bool SetLastWritten(const std::string& path, int year, int month, int day, int hour,
                    int minute, int second);

}  // namespace boardfiles
