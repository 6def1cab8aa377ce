// The minutes left in this call, as the door's own deposits and
// withdrawals have moved them.
#pragma once

#include <cstdint>

// Seconds moved by this call's transactions: a deposit subtracts 60 per
// minute, a withdrawal adds 60 per minute. 0 at start-up.
extern int32_t TimeAdjustSeconds;

// How far ahead of the time of day the door file's logon time may stand and
// still be today's: the board's clock and ours may differ a little. A
// logon time further ahead was yesterday's.
constexpr int32_t kLogonAheadSeconds = 600;

// The start-up step, once DoorInfo is read: takes the time already used,
// from the logon time (DoorInfo.logonSeconds) to the time of day now, and
// from then on counts the time passing on the monotonic clock
// (RunningSeconds), so that midnight, a daylight-saving change or a step of
// the time of day neither ends the call early nor stretches it. A logon
// time up to kLogonAheadSeconds ahead of the time of day counts as nothing
// used yet; one further ahead was the day before.
void StartCallTime();

// The minutes left, a started minute counting whole: 0 once the call's
// time is used up, 1 for 1 to 59 seconds, 2 for 60 to 119, and so on. The
// call has minutesThisCall * 60 + extraSeconds + TimeAdjustSeconds seconds,
// less the time used (see StartCallTime). Worked out wide and kept to
// 0..65535, so absurd values in the door information file never wrap into
// a wrong time.
uint16_t MinutesLeft();
