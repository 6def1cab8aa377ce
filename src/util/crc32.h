// CRC-32 (the polynomial of zlib, PNG and Ethernet, reflected, starting
// and ending inverted): tells a record that was written whole from one a
// power cut tore.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const uint8_t* bytes, std::size_t count);
