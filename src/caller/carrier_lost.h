// The end of the door when the caller's carrier is gone.
#pragma once

enum class CarrierMessage {
  kFull,       // an empty line, "Carrier not detected anymore", "Aborting processing"
  kEmptyLine,  // an empty line only
};

// Writes the message to the standard screen output and ends the program
// with exit code 0 (the exit steps close the port, dropping DTR).
[[noreturn]] void CarrierLost(CarrierMessage message);
