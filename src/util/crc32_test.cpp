#include "util/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

uint32_t Of(std::string_view text) {
  return Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The check value of CRC-32 and two more that zlib's crc32 gives.
TEST(Crc32Test, GivesTheKnownValues) {
  EXPECT_EQ(Of(""), 0x00000000u);
  EXPECT_EQ(Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(Of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
