// The serial driver's tables: one SerialPort record per COM port, one
// IrqGroup per interrupt entry stub, the result of the last open, and the
// driver's start-up step.
//
// The foreground and the interrupt service routine share these records.
// The foreground holds off interrupts while it changes or counts what the
// routine also touches (see port_data.h); apart from the resets to 0 at
// open and flush, RxHead and TxTail are advanced only by the routine (and
// TxTail by PortStartTx), RxTail and TxHead only by the foreground.
#pragma once

#include <cstdint>

#include "platform/pc.h"

constexpr uint32_t UartClock = 115200;  // the divisor latch gets UartClock div speed
constexpr uint32_t TxTimeoutMs = 1000;  // a transmitter without progress this long has failed

constexpr int kPortCount = 4;   // COM1 to COM4
constexpr int kGroupCount = 4;  // one group per entry stub

// What the driver itself writes into LineStatus, in place of an LSR value.
constexpr uint8_t kStatusRxOverflow = 0x02;  // a byte came with the receive ring full
constexpr uint8_t kStatusTxTimeout = 0x80;   // the transmitter made no progress for TxTimeoutMs

// An ErrorHandler or ModemStatusHandler; it is given the port number and
// runs inside the interrupt with interrupts allowed.
using PortHandler = void (*)(uint16_t port);

struct SerialPort {
  bool IsOpen = false;
  uint8_t Group = 0;             // IrqGroup serving the open port; 0 before the first open
  uint8_t Irq = 0;               // IRQ line
  uint8_t Vector = 0;            // interrupt vector number
  uint16_t Base = 0;             // I/O base address
  uint8_t LineStatus = 0;        // last LSR read by the routine, or 2 (receive overflow), 80h (transmit timeout)
  uint8_t ModemStatus = 0;       // last MSR read (at open and on each modem-status interrupt)
  bool ObeyXonXoff = false;      // a received XOFF stops transmission, XON restarts it
  bool CtsFlow = false;          // transmit only while CTS is high
  bool DsrFlow = false;          // transmit only while DSR is high
  bool DcdFlow = false;          // transmit only while DCD is high
  bool SendXonXoff = false;      // send XOFF/XON as the receive ring fills and drains
  bool RtsFlow = true;           // lower/raise RTS for the same purpose
  bool DtrFlow = false;          // lower/raise DTR for the same purpose
  bool PassXonXoff = true;       // received XON/XOFF are stored like data
  bool TxEnabled = true;         // no XOFF and no line hold in force
  bool RxOpen = true;            // the remote may send (false after the driver stopped it)
  bool XoffReceived = false;     // an XOFF came and no XON since
  bool CtsHold = false;          // CTS low with CtsFlow on
  bool DsrHold = false;          // DSR low with DsrFlow on
  bool DcdHold = false;          // DCD low with DcdFlow on
  bool TxIdle = true;            // no transmission under way: the next byte goes straight to THR
  uint8_t PendingControl = 0;    // XON or XOFF the routine sends before any buffered byte; 0 none
  PortHandler ErrorHandler = nullptr;        // after a line-status event, overflow or timeout
  PortHandler ModemStatusHandler = nullptr;  // after each modem-status interrupt
  uint8_t* RxBuffer = nullptr;   // receive ring
  uint16_t RxSize = 2048;        // bytes; the ring holds one less
  uint16_t RxHead = 0;           // where the next received byte goes
  uint16_t RxTail = 0;           // the next byte to read
  uint8_t* TxBuffer = nullptr;   // transmit ring
  uint16_t TxSize = 2048;        // bytes; the ring holds one less
  uint16_t TxHead = 0;           // where the next byte to send goes
  uint16_t TxTail = 0;           // the next byte to send
  bool RxOwned = true;           // the driver allocated the receive ring and frees it at close
  bool TxOwned = true;           // the same for the transmit ring
};

struct IrqGroup {
  uint8_t Count = 0;                               // open ports served; 0 = the group is free
  uint8_t Vector = 0;                              // the vector the group has hooked
  platform::InterruptHandler SavedVector = nullptr;  // what the vector held before, put back when the group empties
  uint16_t NextStart = 1;                          // position (1..Count) the routine serves first
  uint16_t Ports[kPortCount + 1] = {};             // port numbers in entries 1..Count; entry 0 unused
};

// Indexed by port number 1..4 and group number 1..4; entry 0 is unused.
extern SerialPort PortTable[kPortCount + 1];
extern IrqGroup IrqGroupTable[kGroupCount + 1];

// The result of the last OpenPort (kPortOpened after InitSerial), shown to
// the sysop as the number it is.
extern uint8_t PortOpenError;

constexpr uint8_t kPortOpened = 0;
constexpr uint8_t kPortNumberInvalid = 1;    // port not 1..4
constexpr uint8_t kPortSpeedInvalid = 2;     // speed not 50..115200
constexpr uint8_t kPortDataBitsInvalid = 3;  // data bits not 5..8
constexpr uint8_t kPortStopBitsInvalid = 4;  // stop bits not 1 or 2
constexpr uint8_t kPortParityInvalid = 5;    // parity not N O E 1 0
constexpr uint8_t kPortRingSizeInvalid = 6;  // a ring size not 2..32767
constexpr uint8_t kPortHeapTooSmall = 7;     // not enough free heap for the rings
constexpr uint8_t kPortNoUart = 8;           // no UART of the family at the address
constexpr uint8_t kPortNoFreeGroup = 9;      // no free interrupt group
