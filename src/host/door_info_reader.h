// The reading of the door information file's 32 lines into a DoorInfo
// record, from a file already open (LoadDoorInfo opens and closes it).
#pragma once

#include <string_view>

#include "host/door_info_record.h"
#include "host/door_text.h"

// The warning for a number line that cannot be converted: three error
// tones, three lines on the local screen (the last is `label`), 500 ms.
void ReportDoorProblem(std::string_view label);

// What is told of a number line that cannot be converted: its label.
using DoorProblemReport = void (*)(std::string_view label);

// Reads lines 1 to 32 of `f` into `info` by each line's kind. After line 6,
// a baudRate of 0 makes comPort 0. Line 25 is read only when text remains
// after line 24; otherwise downloadsPerDay is 1. A number line that fails
// (lines beyond the end included) stores 0 and calls `report` with its
// label before the next line is read.
void ReadDoorInfo(DoorText& f, DoorInfoRecord& info, DoorProblemReport report = ReportDoorProblem);
