// The pending result of the last file operation that may fail without
// stopping the program (the run time's IOResult). Operations that fail
// leave their code here; the one who checks takes it, which resets it to 0.
#pragma once

#include <cstdint>

// Leaves `code` pending (0 leaves nothing); a later code replaces an
// earlier one only when no code is pending, as the run time did.
void SetIOResult(uint16_t code);

// Takes the pending result and resets it to 0.
uint16_t TakeIOResult();
