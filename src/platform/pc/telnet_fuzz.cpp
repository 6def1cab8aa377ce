// Fuzz target: the telnet filter with its input cut at arbitrary points.
// The first byte chooses how long each read is; what the filter gives and
// answers must stay bounded whatever comes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/pc/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  const size_t readLength = 1 + input[0] % 16;
  platform::pc::TelnetFilter filter;
  size_t dataBytes = 0;
  for (size_t start = 1; start < size; start += readLength) {
    const size_t end = start + readLength < size ? start + readLength : size;
    for (size_t i = start; i < end; ++i) {
      uint8_t data = 0;
      if (platform::pc::TelnetReceive(filter, input[i], data)) ++dataBytes;
    }
    if (filter.answerLength > platform::pc::kTelnetAnswerRoom || filter.answerLength % 3 != 0) std::abort();
    if (input[0] & 0x80) filter.answerLength = 0;  // a line that takes its answers
  }
  if (dataBytes > size) std::abort();
  uint8_t encoded[2];
  for (size_t i = 1; i < size; ++i) {
    const size_t length = platform::pc::TelnetEncode(input[i], encoded);
    if (length != (input[i] == 0xFF ? 2u : 1u)) std::abort();
  }
  return 0;
}
