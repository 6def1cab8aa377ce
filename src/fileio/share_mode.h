// The DOS sharing modes: the process-wide open mode byte and the selectors
// that set it.
//
// A shared open picks its DOS sharing mode through SetShareMode, which sets
// the process-wide OpenMode byte that HandleOpen callers and the record
// files pass on; the user sets it back to ShareReadWrite afterwards. Opens
// that need one fixed mode (the door file read at start-up) pass their mode
// directly, and the creates take none. OpenMode is process-wide and not
// guarded: one open at a time within the program.
#pragma once

#include <cstdint>

// The DOS open mode byte (access bits 0-2, sharing bits 4-6) that the
// shared opens use. Starts at 2: read-write, compatibility sharing.
extern uint8_t OpenMode;

// The selectors SetShareMode accepts.
enum ShareMode : uint8_t {
  ShareReadDenyWrite = 0,  // 32 (DOS 2: 0)
  ShareWriteDenyAll = 1,   // 17 (DOS 2: 1)
  ShareReadWrite = 2,      // 2
  ShareReadDenyNone = 3,   // 64 (DOS 2: 0)
  ShareWriteDenyNone = 4,  // 65 (DOS 2: 1)
};

// Sets OpenMode for `selector`, asking the DOS version anew each call. A
// selector outside 0..4 leaves OpenMode unchanged.
void SetShareMode(uint8_t selector);
