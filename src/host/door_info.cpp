// The start-up step that reads the door information file.
#include "host/door_info.h"

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "host/door_info_reader.h"
#include "host/door_text.h"
#include "host/host_directory.h"
#include "host/local_test_file.h"
#include "host/newest_door_file.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "util/dos_error_text.h"
#include "util/host_path_text.h"
#include "util/local_screen.h"
#include "util/strings.h"

// Fills the global record at start-up: the command line decides which file is read, if one is read
// at all, and ReadDoorInfo takes its lines between one open and one close.
DoorInfoRecord DoorInfo;
std::string DoorFileName = "SFDOORS.DAT";

void LoadDoorInfo() {
  // Both globals are reset first, so a second call keeps nothing of the last file, and under
  // /DOOR.SYS the record stays at its defaults.
  DoorInfo = DoorInfoRecord{};
  DoorFileName = "SFDOORS.DAT";
  if (EnvValue("RK") == "YES" && SwitchPresent("/L")) LocalTestMode(DoorFileName);

  if (!SwitchPresent("/DOOR.SYS")) {
    std::string dat = SwitchText("/DAT");
    DoorFileName = dat.empty() ? NewestDoorFile("") : dat;
    DoorText f;
    uint16_t rc = OpenDoorText(f, DoorFileName, platform::kOpenRead);
    if (rc != 0) {
      const bool debug = SwitchPresent("/DEBUG");
      ShowLocalLine("Unable to find " + DoorFileName);
      if (debug) ShowLocalLine(HostPathLine(DoorFileName));
      ShowLocalLine(DosErrorText(rc));
      if (debug) {
        LogLine(".   Unable to find " + DoorFileName + " (host path " + HostPathText(DoorFileName) +
                "): " + DosErrorText(rc));
      }
      ErrorTone();
      platform::NoteEnding("no door file: " + DoorFileName + ": " + DosErrorText(rc));
      // The reading below relies on the program ending here, since `f` was never opened.
      platform::EndProgram(0);
    }
    ReadDoorInfo(f, DoorInfo);
    CloseDoorText(f);
  }

  if (SwitchPresent("/DEBUG")) ShowLocalLine(UpperText(DoorFileName) + " processed!");
}
