// vortan --check SWITCHES...: what a start of the door with these switches,
// in this directory and with this environment, would do up to the
// greeting, step by step in the door's own order and with the door's own
// functions, without opening a line or changing a file. The report goes
// to the standard output (check_report.h).
#pragma once

// Runs the check on the command tail the platform was started with and
// gives the exit status: 0 when a call would work, 1 otherwise.
int CheckSetUp();
