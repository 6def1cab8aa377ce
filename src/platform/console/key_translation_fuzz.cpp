// Fuzzes the key translation: any bytes, arriving in pieces at times the
// input chooses, give keys without holding more than one key's bytes, and
// the end of input leaves nothing pending.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/console/key_translation.h"

using platform::console::BiosKey;
using platform::console::KeyTranslator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyTranslator translator;
  std::vector<BiosKey> keys;
  uint64_t now = 0;
  size_t at = 0;
  // Each piece: a byte of length (low 3 bits) and gap (high bits), then bytes.
  while (at < size) {
    const uint8_t control = data[at++];
    const size_t length = control & 7;
    now += (control >> 3) * 5;
    const size_t take = length < size - at ? length : size - at;
    platform::console::TranslateTimeout(translator, now, keys);
    platform::console::TranslateInput(translator, std::string_view(reinterpret_cast<const char*>(data) + at, take),
                                      now, keys);
    at += take;
    if (translator.pending.size() > 40) std::abort();
  }
  platform::console::TranslateEndOfInput(translator, keys);
  if (platform::console::TranslationPending(translator)) std::abort();
  if (keys.size() > size) std::abort();  // never more keys than bytes
  return 0;
}
