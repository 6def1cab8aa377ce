// The DOS open mode byte: the access in bits 0-2 (0 read, 1 write, 2 both),
// bit 3 reserved, the sharing in bits 4-6 (0 compatibility, 1 deny-all,
// 2 deny-write, 3 deny-read, 4 deny-none), bit 7 the inheritance flag.
#pragma once

#include <cstdint>

namespace platform::internal {

constexpr uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;
constexpr uint8_t kSharingCompatibility = 0, kSharingDenyAll = 1, kSharingDenyWrite = 2,
                  kSharingDenyRead = 3, kSharingDenyNone = 4;

constexpr uint8_t ModeAccess(uint8_t mode) { return mode & 7; }
constexpr uint8_t ModeSharing(uint8_t mode) { return (mode >> 4) & 7; }

constexpr bool ModeIsValid(uint8_t mode) {
  return ModeAccess(mode) <= kAccessReadWrite && ModeSharing(mode) <= kSharingDenyNone &&
         !(mode & 0x08);
}

constexpr bool ModeReads(uint8_t mode) { return ModeAccess(mode) != kAccessWrite; }
constexpr bool ModeWrites(uint8_t mode) { return ModeAccess(mode) != kAccessRead; }

}  // namespace platform::internal
