// Which of the board's door information files is the newest.
#pragma once

#include <string>
#include <string_view>

// The candidate (SFDOORS.DAT, SFMAIN.DAT, SFMESS.DAT, SFFILE.DAT) with the
// latest last-written date and time in `dir` (put unchanged in front of
// each name: "", "C:" or a directory ending in "\"). A later candidate wins
// only when it is strictly newer, compared as signed 32-bit packed DOS
// date-times; a missing one counts as 0. Gives the bare name, SFDOORS.DAT
// when none exists.
std::string NewestDoorFile(std::string_view dir);
