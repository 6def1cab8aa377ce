// The serial driver: up to four 8250-family UARTs with ring buffers,
// software and hardware flow control, and ports that share an interrupt
// line served by one routine.
#pragma once

#include "serial/modem_lines.h"
#include "serial/port_data.h"
#include "serial/port_flow.h"
#include "serial/port_open.h"
#include "serial/port_service.h"
#include "serial/serial_port.h"
#include "serial/serial_start.h"
