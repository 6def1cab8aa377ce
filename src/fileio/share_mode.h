// Sharing modes, the retrying open, and the raw DOS handle operations.
//
// Every file open in the program picks a DOS sharing mode through
// SetShareMode, which sets the process-wide OpenMode byte; the user sets it
// back to ShareReadWrite afterwards. An open that meets another node's open
// (a busy result: 5, 162 or 163) is retried every 500 ms by OpenRetrying,
// for ten seconds or, unbounded, for as long as the file stays busy.
//
// The handle operations map one to one onto the platform's DOS file
// services (platform/files.h). HandleOpen, HandleCreate, HandleCreateNew and
// LockRegion leave a failure's DOS code in LastDosError. HandleSeek,
// HandleRead, HandleWrite and HandleClose return the DOS code of a host
// failure (0 on success) so that their callers can end the program with
// the run-time error exit; a read that returns 0 bytes with result 0 is the
// end of the file.
//
// OpenMode, LastDosError and the retry state are process-wide and not
// guarded: one open at a time within the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The DOS open mode byte (access bits 0-2, sharing bits 4-6) that every
// record-file open and every HandleOpen uses. Starts at 2: read-write,
// compatibility sharing.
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

// True for the busy open results 5, 162 and 163.
bool IsFileBusy(uint16_t result);

// The time of day in seconds: hours*3600 + minutes*60 + seconds +
// hundredths/100.
double SecondsOfDay();

// True when the whole seconds since `stamp` (a SecondsOfDay value) are at
// least `limit`; a clock below the stamp means the day has turned.
bool ElapsedAtLeast(double stamp, int16_t limit);

// The text's bytes followed by a NUL byte (c_str() of the result is the
// name to hand to the DOS services).
std::string ToAsciiz(std::string_view text);

// True when the name reaches DOS whole: it holds no NUL byte, which would
// end it early. A name that does not is "path not found" (3).
bool NameFitsAsciiz(std::string_view name);
constexpr uint16_t kPathNotFound = 3;

// The DOS error of the last failed HandleOpen, HandleCreate,
// HandleCreateNew or LockRegion. HandleOpen and LockRegion set it to 0
// first; the creates leave it alone when they succeed.
extern uint16_t LastDosError;

// Opens an existing file with the DOS mode byte: a handle, or -1 with
// LastDosError set.
int16_t HandleOpen(const char* name, uint8_t mode);

// Creates the file with normal attributes, or empties it if it exists: a
// handle, or -1 with LastDosError set. A create the sharing rules refuse
// leaves the existing file as it was.
int16_t HandleCreate(const char* name);

// Creates the file only when it does not exist yet (DOS create-new): a
// handle, or -1 with LastDosError set (80 when the file exists).
int16_t HandleCreateNew(const char* name);

// Moves the position (method 0 from the start, 1 from the current
// position, 2 from the end); `position` receives the new position. Returns
// 0 or the DOS code of a host failure.
uint16_t HandleSeek(int16_t handle, int32_t offset, uint8_t method, uint32_t& position);

// Reads up to `count` bytes; `got` receives the number read (0 at the end
// of the file, and 0 on a failure). Returns 0 or the DOS code.
uint16_t HandleRead(int16_t handle, void* buffer, uint32_t count, uint32_t& got);

// Writes `count` bytes. A write the host takes only in part is undone by
// the platform and fails. Returns 0 or the DOS code.
uint16_t HandleWrite(int16_t handle, const void* buffer, uint32_t count);

// Closes the handle. Returns 0 or the DOS code.
uint16_t HandleClose(int16_t handle);

// Locks (action 0) or unlocks (action 1) a region; LastDosError is set to 0
// first and to the DOS code on failure. Offered, not used by the program.
void LockRegion(int16_t handle, uint8_t action, uint32_t offset, uint32_t length);

// How long OpenRetrying keeps trying a busy file.
enum RetryLimit : uint8_t {
  RetryBounded,  // until a try after a busy result finds kRetrySeconds gone
  RetryForever,  // for as long as the file stays busy
};

constexpr int16_t kRetrySeconds = 10;
constexpr uint32_t kRetryPauseMs = 500;

// The open step OpenRetrying repeats: opens the file with the current
// OpenMode and returns the open result (0 = opened, else the DOS code).
using OpenStep = std::function<uint16_t()>;

// A test of an open result that tells whether to try again.
using BusyTest = bool (*)(uint16_t result);

// The retrying open: SetShareMode(selector); then repeats `open`, pausing
// 500 ms after each busy result, until a result is not busy or, for
// RetryBounded, a busy try finds ten whole seconds gone since the first;
// then SetShareMode(ShareReadWrite). Returns the last open result: 0 means
// open; anything else means missing, unreadable or still busy. `isBusy`
// chooses which results count as busy (IsFileBusy unless told otherwise).
uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy = IsFileBusy);

// The common case: OpenRetrying with HandleOpen(name, OpenMode) as the open
// step. `handle` receives the handle, or -1 with the result in LastDosError.
uint16_t OpenHandleRetrying(std::string_view name, uint8_t selector, RetryLimit limit,
                            int16_t& handle);
