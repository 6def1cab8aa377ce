// The minutes left in this call, as the door's own deposits and
// withdrawals have moved them.
#pragma once

#include <cstdint>

// Seconds moved by this call's transactions: a deposit subtracts 60 per
// minute, a withdrawal adds 60 per minute. 0 at start-up.
extern int32_t TimeAdjustSeconds;

// The minutes left, a started minute counting whole: 0 once the call's
// time is used up, 1 for 1 to 59 seconds, 2 for 60 to 119, and so on. The
// call ends at minutesThisCall * 60 + logonSeconds + extraSeconds +
// TimeAdjustSeconds, in seconds since the midnight before logon; a clock
// below logonSeconds has passed midnight since. Worked out wide and kept
// to 0..65535, so absurd values in the door information file never wrap
// into a wrong time.
uint16_t MinutesLeft();
