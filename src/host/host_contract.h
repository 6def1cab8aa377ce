// The board's files as the door finds them: the names it looks for and the
// sizes of the records it reads.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The door information file's names, in their order of precedence.
constexpr std::array<std::string_view, 4> kDoorFileNames = {
    "SFDOORS.DAT", "SFMAIN.DAT", "SFMESS.DAT", "SFFILE.DAT"};

constexpr std::string_view kNodeFileName = "SFNODE.DAT";
constexpr std::string_view kSystemFileName = "SFSYSTEM.DAT";
constexpr std::string_view kEventFileName = "SFEVENTS.DAT";
constexpr std::string_view kHostProgramName = "SPITFIRE.EXE";

constexpr std::size_t kNodeRecordLength = 256;
constexpr std::size_t kSystemRecordLength = 252;
constexpr std::size_t kEventRecordLength = 9;

// The line of the door information file that carries the extra time
// (seconds) back to the board.
constexpr std::size_t kExtraTimeLine = 16;
