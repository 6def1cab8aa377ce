// Signals turned into bytes on a pipe, so that a loop waiting in poll wakes
// for them: the handler only writes the signal's number.
#pragma once

#include <initializer_list>

namespace board {

// Catches `signals` from now on; their numbers arrive on SignalPipeFd().
// Also ignores SIGPIPE, so that a write to a closed line fails instead.
// When no pipe can be made, SignalPipeFd() stays -1 and the signals caught
// are lost.
void CatchSignals(std::initializer_list<int> signals);

// A pipe of its own for a child just forked, whose signals are its own.
void FreshSignalPipe();

// The pipe's reading end (non-blocking), -1 before CatchSignals.
int SignalPipeFd();

// The next signal caught, or 0 when none is waiting.
int TakeSignal();

}  // namespace board
