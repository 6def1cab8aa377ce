// The retrying open: an open that meets another node's open (a busy
// result) is tried again after short pauses that grow to 500 ms, then
// every 500 ms, for ten seconds or, unbounded, for as long as the file
// stays busy.
//
// The retry state is process-wide and not guarded: one open at a time
// within the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "fileio/share_mode.h"

// True for the open results that another node's hold gives (5, 162, 163):
// platform::kAccessDenied, for a sharing-mode open that the sharing rules
// refuse, and platform::kCriticalGeneralFailure or
// platform::kCriticalSharingViolation, for an open refused through the
// critical-error path (a compatibility open or a create). kAccessDenied is
// also a plain denial (a read-only file, a directory) that no retry cures:
// a caller that must not wait for one asks HeldByAnotherNode instead.
bool IsFileBusy(uint16_t result);

// True for a busy result (IsFileBusy) that platform::ExtendedError tells is
// a sharing violation: another node holds the file, and a retry is worth
// it. A plain denial (a read-only file, a directory) is not, so an open
// that would wait for it without end asks this. Asked right after the
// open, before any other file service.
bool HeldByAnotherNode(uint16_t result);

// How long OpenRetrying keeps trying a busy file.
enum RetryLimit : uint8_t {
  RetryBounded,  // until a try after a busy result finds kRetrySeconds gone
  RetryForever,  // for as long as the file stays busy
};

constexpr int16_t kRetrySeconds = 10;
// The longest pause between two tries, and the step of every try after the
// first 500 ms.
constexpr uint32_t kRetryPauseMs = 500;

// The pause after a busy result, in microseconds, for a file busy since the
// first try `busyForMs` ago (for a writer with a turn, since the writers
// before it last moved on), after `longPauses` pauses longer than the
// first ones: 50 us while it has been busy for less than 100 ms, then 25,
// 50, 100 and 225 ms, then kRetryPauseMs for good. The short pauses reach
// kRetryPauseMs, so every later try falls on the same half-second steps as
// a fixed 500 ms retry and the bounded open gives up at the same moment.
// The first phase goes by time, not by tries: a try that itself waits (a
// node stopped in its claim) takes longer than the pause.
uint32_t RetryPauseUs(uint64_t busyForMs, uint32_t longPauses);

// The open step OpenRetrying repeats: opens the file with the current
// OpenMode and returns the open result (0 = opened, else the DOS code).
using OpenStep = std::function<uint16_t()>;

// A test of an open result that tells whether to try again.
using BusyTest = bool (*)(uint16_t result);

// Asked after each busy result: true ends the retrying at once with that
// result (the caller's line is gone, and no one waits for the file any
// more). The caller's I/O sets it at its start-up; nullptr for none.
using RetryCutShort = bool (*)();
void SetRetryCutShort(RetryCutShort test);

// The retrying open: SetShareMode(selector); then repeats `open`, pausing
// RetryPauseUs after each busy result (in the idle wait, so lines, keys and
// signals are served meanwhile), until a result is not busy, or the open
// was refused for good (LastOpenRefusedForGood), or the retry is cut short
// (SetRetryCutShort), or, for RetryBounded, a busy try finds ten whole
// seconds gone since the first; then SetShareMode(ShareReadWrite). A
// writer takes its turn among the writers that wait (platform::SetTurnWait)
// and, while one before it is still to be served, looks instead of
// trying; see open_retrying.cpp. Returns
// the last open result: 0 means open; anything else means missing,
// unreadable or still busy. `isBusy` chooses which results count as busy
// (IsFileBusy unless told otherwise).
uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy = IsFileBusy);

// The common case: OpenRetrying with HandleOpen(name, OpenMode) as the open
// step. `handle` receives the handle, or -1 with the result in LastDosError.
uint16_t OpenHandleRetrying(std::string_view name, uint8_t selector, RetryLimit limit,
                            int16_t& handle, BusyTest isBusy = IsFileBusy);
