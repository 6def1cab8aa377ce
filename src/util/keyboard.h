// The local keyboard: every key, extended keys included, read as one byte
// code (Alt-F2 is 233), a pause that a key cuts short, and the mouse flag.
#pragma once

#include <cstdint>

// Called over and over while ReadKeyCode waits for a key; none at start-up.
using KeyIdleHandler = void (*)();
extern KeyIdleHandler KeyIdleProc;

// Called with each key code before ReadKeyCode returns it; may change it.
// None at start-up.
using KeyFilterHandler = void (*)(uint8_t& code);
extern KeyFilterHandler KeyFilterProc;

// When true, every key read sounds a short click. False at start-up.
extern bool KeyClick;

// True when a mouse driver answered at start-up. There is no mouse driver
// to probe here, so it stays false.
extern bool MouseFound;

// Start-up: sets MouseFound, then no idle or filter procedure and no click.
void InitKeyboard();

// True when a key waits in the BIOS keyboard buffer.
bool KeyPressed();

// True when a key waits that ReadKeyCode gives a code for. Extended keys
// that ReadKeyCode would drop are taken out of the buffer here, so that a
// caller that polls can tell at once that ReadKeyCode will not wait.
bool KeyCodeWaiting();

// Empties the keyboard buffer, with a key KeyCodeWaiting looked at.
void FlushKeys();

// Waits for a key and gives its code, 1 to 255. Calls KeyIdleProc at least
// once and then between key tests, sleeping in the platform's idle wait.
// An ordinary key gives its character; an extended key is mapped by its scan
// code (F1 187, Shift-Tab 143, Alt-F2 233, ...); one outside the table is
// dropped and the next key is read without calling KeyIdleProc again.
uint8_t ReadKeyCode();

// Waits up to (ms div 100 - 1) * 100 ms in 100 ms steps (none for ms below
// 200); a key ends it after the step it came in and is read and dropped,
// an extended key without a code too, so no key makes the pause longer.
void PauseUntilKey(int16_t ms);
