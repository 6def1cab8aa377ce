/*
 * Holds one pending code; the first failure stays until taken.
 */
#include "util/io_result.h"

namespace {
uint16_t PendingResult = 0;
}

void SetIOResult(uint16_t code) {
  if (PendingResult == 0) PendingResult = code;
}

uint16_t TakeIOResult() {
  uint16_t code = PendingResult;
  PendingResult = 0;
  return code;
}
