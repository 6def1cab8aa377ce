// The caller's I/O: paced output to caller and screen, key input and the
// line editor, the time, carrier and inactivity watch, the port and the
// ways a call ends.
#pragma once

#include "caller/caller_output.h"
#include "caller/caller_port.h"
#include "caller/hang_up.h"
#include "caller/line_input.h"
#include "caller/minutes_left.h"
#include "caller/status_line.h"
#include "caller/wait_key.h"
