// Result codes with their texts, taking the pending result of the last file
// operation, the report that ends the program on an unexpected I/O failure,
// and the two-tone alarm of error messages. Everything shows on the local
// screen only; nothing reaches the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The fixed text for a result code (at most 50 characters): DOS error codes,
// run-time I/O and run-time error codes, critical-error codes (those the
// program uses are named in platform/dos_codes.h). Codes without a text, and
// every code from 256 up, give "Unknown error occurred - save number! "
// (with its trailing blank).
std::string ErrorCodeText(uint16_t code);

// The code in decimal, ": ", and its text: 5 gives "5: Access denied".
std::string DosErrorText(uint16_t code);

// Takes the pending result (io_result.h). None pending: code 0, text empty,
// and the last-failure flag cleared. Otherwise `code` is the result (as a
// signed 16-bit number), `text` is DosErrorText(result), and the flag is set.
void LastIOError(int16_t& code, std::string& text);

// The last-failure flag: true when the last LastIOError found a code.
bool LastIOErrorFound();

// LastIOError, giving only its flag: true when a result was pending.
bool IOFailed();

// Takes the pending result and returns when there was none. Otherwise it
// shows on the local screen an empty line, `context`, "An unexpected I/O
// error has occurred", the DosErrorText line and "IO code of N was
// returned", sounds ErrorTone and ends the program with exit code 1. A
// non-empty `detail` is shown on the line after `context`.
void ReportIOError(std::string_view context, std::string_view detail = {});

// 800 Hz for 150 ms, then 600 Hz for 100 ms, then silence; returns after
// the 250 ms.
void ErrorTone();
