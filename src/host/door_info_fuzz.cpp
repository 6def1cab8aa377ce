// Fuzz target: any bytes as the board's door information file, read at
// start-up (LoadDoorInfo) and rewritten to return time (ReturnTimeToHost),
// on the test platform so that the problem message's pauses cost nothing.
// Neither may crash, hang or read past a buffer; every text field stays
// within its size, and the rewrite keeps the file's lines.
#include <cstddef>
#include <cstdint>

#include "cmdlog/command_line.h"
#include "host/door_info.h"
#include "host/return_time.h"
#include "platform/testing_fuzz.h"

using platform::fuzzing::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::fuzzing::MakeDrive("door_info_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fuzzing::StartInput();
  platform::fuzzing::WriteDriveFile("SFDOORS.DAT", data, size);

  CommandLine = " /DAT=C:\\SFDOORS.DAT /NOLOG";
  // A file that opens never ends the program.
  platform::fuzzing::MustNotEnd([] { LoadDoorInfo(); });
  Check(DoorInfo.userName.size() <= kDoorNameMax);
  Check(DoorInfo.textLine3.size() <= kDoorNameMax);
  Check(DoorInfo.textLine4.size() <= kDoorNameMax);
  Check(DoorInfo.HostPath.size() <= kDoorPathMax);
  Check(DoorInfo.phoneNumber.size() <= kDoorPhoneMax);
  Check(DoorInfo.city.size() <= kDoorNameMax);
  Check(DoorInfo.baudRate != 0 || DoorInfo.comPort == 0);

  platform::fuzzing::MustNotEnd([] {
    DoorFileClaim door;
    uint16_t ready = ClaimDoorFile(1, "C:\\", door);
    ReleaseDoorFile(door);
    uint16_t moved = ReturnTimeToHost(1, "C:\\");
    Check(ready == moved);
    DoorFileClaim again;
    // The rewrite keeps the line count; a line 16 it could not carry stays.
    const uint16_t claimed = ClaimDoorFile(0, "C:\\", again);
    Check(claimed == (moved == platform::kRangeCheckError ? 0 : moved));
    ReleaseDoorFile(again);
  });
  return 0;
}
