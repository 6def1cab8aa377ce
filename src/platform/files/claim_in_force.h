// A handle's claim asked again just before each write, where the setting
// VORTAN_CHECK_LOCKS=1 asks for it: on a network file system that lets a
// client write after it lost its locks (a host cut off long enough for the
// servers to give its locks to another host, and then back), the write is
// refused instead of landing over the other host's update.
//
// The claim stands when a second descriptor of the file, a description of
// its own, meets the handle's markers as another holder's (they are still
// in force where the locks are kept), and the handle's own descriptor
// meets no other description's marker that its sharing refuses (asked
// again under the guard, past another node's claim in flight, and looked
// at again for up to some seconds while other claims keep the guard). Between
// this look and the write the locks can still go; the look only makes that
// window the few microseconds before the write instead of everything the
// handle held.
#pragma once

#include <cstdint>

#include "platform/files/file_table.h"

namespace platform::internal {

// 0 when the write may go on: the claim stands, or the setting is off, or
// the handle holds no markers. Otherwise kWriteFault (Failed), nothing
// written: the run-time error a write gets where the servers refuse a
// descriptor whose locks were lost.
uint16_t ClaimStillInForce(const OpenHandle& entry);

// Forgets the setting, which is read at the first check (ResetFiles).
void ResetClaimCheck();

}  // namespace platform::internal
