// vortan-admin run as a process of its own, as the sysop runs it beside the
// doors: its standard output and error in files the test reads back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// Starts vortan-admin with `args`, its standard output in `outFile` and its
// standard error in `errFile` ("" for `outFile`), both made anew, under a
// file size limit of `fileLimit` bytes when not 0. Gives its process id, or
// -1 when it cannot be started.
pid_t StartAdmin(const std::vector<std::string>& args, const std::string& outFile,
                 const std::string& errFile = "", uint64_t fileLimit = 0);

// Waits for the admin program `pid` to end: its exit code, 128 + the number
// of the signal that ended it, or -1 (also for a `pid` of -1).
int WaitForAdmin(pid_t pid);

// StartAdmin, then WaitForAdmin.
int RunAdmin(const std::vector<std::string>& args, const std::string& outFile,
             const std::string& errFile = "");

}  // namespace e2e
