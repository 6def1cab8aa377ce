// The caller's port as the output and input operations see it.
#include "caller/port_in_use.h"

#include "caller/caller_state.h"
#include "host/door_info.h"
#include "serial/serial.h"

uint16_t CallerPortInUse() {
  const uint16_t port = DoorInfo.comPort;
  if (port < 1 || port > kPortCount || !PortTable[port].IsOpen) return 0;
  return port;
}

bool CallerCarrier(uint16_t port) { return !CallerIo.carrierDropped && PortCarrier(port); }
