// What the files of the platform ask of each other. Nothing outside
// src/platform/ includes this header.
#pragma once

#include <cstdint>
#include <string>

namespace platform::internal {

// True under the test platform (testing::Reset has run).
bool TestMode();

// Start-up and test reset steps of each part of the platform.
void StartConsole();      // console.cpp: choose the console, hook the keyboard
void ResetConsole();      // blank screen, empty keyboard, no capture backlog
void ResetFiles();        // files: every handle closed, drive C: at the cwd
void ResetPc();           // pc: vectors empty, interrupts allowed, no devices
void ResetWait();         // wait: no sources, no wake-ups, no hook, no actions

// Puts the terminal back as the program found it; safe in a signal handler.
void RestoreTerminal();

// The directory the program started in (drive C: by default).
const std::string& StartDirectory();

// Test clock hooks used by DelayMs and IdleWait under the test platform.
void AdvanceTestClock(uint64_t ms);
uint64_t NextTestEventMs();  // UINT64_MAX when none is due

}  // namespace platform::internal
