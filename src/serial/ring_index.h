// Index arithmetic of the receive and transmit rings. A ring of `size`
// bytes holds at most size - 1: empty when head = tail, full when the index
// after head is tail.
#pragma once

#include <cstdint>

inline uint16_t RingNext(uint16_t index, uint16_t size) {
  return static_cast<uint16_t>(index + 1 == size ? 0 : index + 1);
}

inline uint16_t RingCount(uint16_t head, uint16_t tail, uint16_t size) {
  return static_cast<uint16_t>(head >= tail ? head - tail : size - tail + head);
}
