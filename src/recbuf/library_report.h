// The record library's own error report and its start-up step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recbuf/record_file.h"

// Returns when the file's status is 0. Otherwise writes the framed report
// (the frame lines in high intensity, the context and the error text
// centred on 50 columns) to the local screen, sounds the library alarm,
// waits 500 ms and ends the program with the status as exit code.
void ReportRecordFileError(std::string_view context, const RecordFile& file);

// "(" + code + ") " + the code's DOS error text (low 16 bits select it):
// LibraryErrorText(2) is "(2) File not found".
std::string LibraryErrorText(int32_t code);

// Three times: the tone swept 1760 Hz up to 3520 Hz and back, twice; then
// silence.
void SoundLibraryAlarm();

// The library's start-up step: notes the text attribute the report
// restores, and answers the hidden version query (the first word of the
// command tail) with "K_IO version 1.0".
void InitRecordLibrary();

// The text attribute InitRecordLibrary noted (7 until it runs).
uint8_t LibraryStartAttribute();
