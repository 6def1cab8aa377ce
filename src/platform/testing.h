// The test platform: the same platform with a clock, keyboard, console and
// ending that tests control. Tests call it, the program never does. The
// parts of the platform whose state it sets carry it out, and so include it
// too: the test clock, the environment, the heap, the exit steps, the
// console's capture and the speaker's record.
//
// testing::Reset() puts the platform in test mode and gives every test the
// same start: the test clock at 12:00:00.00 on Monday 2026-01-05, an empty
// keyboard at the end of its input, a blank screen with the cursor at 1,1
// and attribute 7, no exit steps, no service hook, no signal actions, the
// default heap budget, no environment overrides, an empty command tail,
// drive C: at the current directory, every file closed and no file fault or
// trigger (testing_files.h). In test mode time passes only when a test
// moves it or the program waits (DelayMs and IdleWait move it by what they
// would have slept), and EndProgram throws ProgramEnded after running the
// exit steps. The monotonic test clock starts at 0 and moves together
// with the time of day (which rolls the date over at midnight).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace platform::testing {

// Thrown by EndProgram under the test platform.
struct ProgramEnded {
  int code;
};

void Reset();

// For tests of the real platform, in a forked child: leaves test mode, so
// the clock is the host's, pauses really wait and EndProgram ends the
// process. Reset enters test mode again.
void UseRealPlatform();

// Installs the program's signal handlers, which StartPlatform installs and
// the test platform does not, for a test of what a signal does, in a forked
// child: the hang-up and stop signals then reach the actions of wait.h as
// they reach the program's.
void InstallSignalHandlers();

// The test clock. SetTime and SetDate move the time of day and the date
// only (the monotonic clock stays); the day of the week follows the date.
// Values out of range are taken modulo a day (time) or are the caller's
// fault (date: keep to real dates in 1980..2099).
void SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths = 0);
void SetDate(uint16_t year, uint8_t month, uint8_t day);
// Moves the clock by `ms`, running the AtMs actions it reaches.
void AdvanceMs(uint64_t ms);
// Runs `action` once when the test clock reaches `monotonicMs` (a holder
// that lets go, a key that arrives later); actions run in time order, those
// of one time in the order they were asked for, each with the clock at its
// time. An action whose time has passed runs at the clock's next move (an
// AdvanceMs, DelayMs or IdleWait, even of 0 ms). Actions may ask for more.
void AtMs(uint64_t monotonicMs, void (*action)(void*), void* context);

// The environment and command tail as the program sees them. Overrides
// hide the host's value of that name; other names read the host's
// environment. The tail is cut to 127 characters, as DOS would have it.
void SetEnv(std::string_view name, std::string_view value);
void UnsetEnv(std::string_view name);
void SetCommandTail(std::string_view tail);

// The keyboard: BIOS keys (character, scan) and plain characters.
void PushKey(uint8_t character, uint8_t scan);
void PushKeys(std::string_view characters);
// What a line read takes, up to and with its Enter.
void PushLine(std::string_view line);

// Bytes written to the console since the last call.
std::string TakeConsoleOutput();

// Tones the speaker played since the last call.
struct Tone {
  uint16_t hertz;
  uint64_t durationMs;  // on the test clock
};
std::vector<Tone> TakeTones();

// The heap budget in bytes: the whole of it, of which what is drawn now
// stays drawn (LargestFreeBlock is the budget less what is drawn, or 0).
void SetHeapBudget(uint32_t bytes);

// How many exit steps have run since the reset.
int ExitStepsRun();

}  // namespace platform::testing
