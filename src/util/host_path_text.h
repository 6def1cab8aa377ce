// Where a DOS name leads on this host, as a text for the sysop: the line
// that /DEBUG adds under a message naming a file the door could not use.
#pragma once

#include <string>
#include <string_view>

// The host path `dosName` leads to (platform::HostPathOf); for a name on a
// drive that no VORTAN_DRIVE_X maps, "none: drive X: is not mapped
// (VORTAN_DRIVE_X)".
std::string HostPathText(std::string_view dosName);

// "Host path: " and HostPathText(dosName).
std::string HostPathLine(std::string_view dosName);
