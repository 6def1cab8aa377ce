// VORTAN, the time bank door.
#include <string>
#include <string_view>
#include <vector>

#include "door/door_usage.h"
#include "door/main_loop.h"
#include "door/setup_check.h"
#include "platform/environment.h"
#include "platform/program_exit.h"
#include "platform/tool.h"

// Decides what is asked before starting any platform code, so help and version only write their
// text and return 0. A check and a call each start the platform in their own way first.
int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  switch (DoorRequestOf(words)) {
    case DoorRequest::kHelp:
      platform::WriteStandardOutput(DoorUsageText());
      return 0;
    case DoorRequest::kVersion:
      platform::WriteStandardOutput(std::string(kDoorVersionLine) + "\n");
      return 0;
    case DoorRequest::kCheck:
      // The switches after --check stand where a board's would.
      platform::StartToolPlatform(argc - 1, argv + 1);
      // With no break here, EndProgram must not return, or control would run on into the call.
      platform::EndProgram(CheckSetUp());
    case DoorRequest::kCall:
      break;
  }
  platform::StartPlatform(argc, argv);
  DoorMain();
}
