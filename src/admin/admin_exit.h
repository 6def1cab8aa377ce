// The exit codes of vortan-admin. A file that fails after it was opened
// ends the program with the run-time error exit instead (100 a read, 101 a
// write, else the DOS code of the step).
#pragma once

constexpr int kAdminDone = 0;         // done (check: nothing wrong found)
constexpr int kAdminRefused = 1;      // refused: nothing was changed
constexpr int kAdminUsage = 2;        // the command line is wrong: nothing was changed
constexpr int kAdminBusy = 3;         // VORTAN.DAT stayed busy: nothing was changed
constexpr int kAdminFaults = 4;       // check found something wrong
constexpr int kAdminInterrupted = 5;  // stopped by a signal before any change
