// The caller's small line editor for typed numbers, and its key echo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Echoes a key typed into InputLine to the caller (with a port in use) and
// to the standard screen output, without carrier test or pacing: Enter as
// line feed and carriage return, backspace as backspace, space, backspace,
// every other key as itself. A byte PortWrite refuses is dropped.
void EchoKey(uint8_t ch);

// Edits `answer` (in and out) with the keys of WaitKey until Enter: shows
// `answer` first; backspace takes back the last character (nothing happens
// on an empty answer); any other key but Enter is added while the answer
// is shorter than `maxLength`, else ignored without echo. No key is
// filtered: control characters and extended-key codes are taken too. Enter
// on an empty answer shows `defaultAnswer` and makes it the answer. Ends
// with the echo of Enter.
void InputLine(std::string& answer, int maxLength, std::string_view defaultAnswer);
