// The door information file the door writes for itself when the sysop runs
// it locally (RK=YES and /L): the caller is the sysop on the local keyboard.
#pragma once

#include <string>

// Shows "<<<<<     Running this program locally     >>>>>" and writes the
// 32 lines of the local caller to `fileName` in the current directory
// (created or emptied): line 1 from /POS ("0" without it), line 9 from
// FindHostDirectory, line 15 the seconds since midnight, lines 10, 17, 18
// and 19 from /ANSI, /SYSOP, /FRONTEND and /DTELOCK. A failed create ends
// the program through ReportIOError ("Unable to create the file " and the
// name), exit code 1; a failed write or close with the run-time error exit.
void LocalTestMode(const std::string& fileName);
