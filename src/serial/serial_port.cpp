// The port and group tables and the result of the last open.
#include "serial/serial_port.h"

SerialPort PortTable[kPortCount + 1];
IrqGroup IrqGroupTable[kGroupCount + 1];
uint8_t PortOpenError = 0;
