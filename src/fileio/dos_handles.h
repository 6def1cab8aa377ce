// The raw DOS handle services, one to one onto the platform's file
// services (platform/files.h), and the ASCIIZ names they take.
//
// HandleOpen, HandleCreate, HandleCreateNew and LockRegion leave a
// failure's DOS code in LastDosError. HandleSeek, HandleRead, HandleWrite
// and HandleClose return the DOS code of a host failure (0 on success) so
// that their callers can end the program with the run-time error exit; a
// read that returns 0 bytes with result 0 is the end of the file.
//
// LastDosError is process-wide and not guarded: one open at a time within
// the program. The shared text files (shared_text.h) also leave the result
// of their own open checks in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text's bytes followed by a NUL byte (c_str() of the result is the
// name to hand to the DOS services).
std::string ToAsciiz(std::string_view text);

// True when the name reaches DOS whole: it holds no NUL byte, which would
// end it early. A name that does not is platform::kPathNotFound.
bool NameFitsAsciiz(std::string_view name);

// The DOS error of the last failed HandleOpen, HandleCreate,
// HandleCreateNew or LockRegion. HandleOpen and LockRegion set it to 0
// first; the creates leave it alone when they succeed.
extern uint16_t LastDosError;

// True when the last HandleOpen, HandleCreate or HandleCreateNew failed
// for good, as platform::LastOpenRefusal tells (a file that is not a
// regular one, a link another user planted): no wait for another node
// cures its platform::kAccessDenied. False after any other result.
extern bool LastOpenRefusedForGood;

// Told the DOS name of each file whose open refused a planted link (the
// activity log logs it). Opens made while it runs report nothing, and it
// leaves OpenMode, LastDosError and LastOpenRefusedForGood as the refused
// open set them. nullptr for none.
using RefusedLinkReport = void (*)(std::string_view name);
void SetRefusedLinkReport(RefusedLinkReport report);

// Opens an existing file with the DOS mode byte: a handle, or -1 with
// LastDosError set.
int16_t HandleOpen(const char* name, uint8_t mode);

// Creates the file with normal attributes, or empties it if it exists: a
// handle, or -1 with LastDosError set. A create the sharing rules refuse
// leaves the existing file as it was.
int16_t HandleCreate(const char* name);

// Creates the file only when it does not exist yet (DOS create-new): a
// handle, or -1 with LastDosError set (platform::kFileExists when the file
// exists).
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

// Locks (action 0) or unlocks (action 1) a region through
// platform::LockFileRegion; LastDosError is set to 0 first and to the DOS
// code on failure. Offered, not used by the program.
void LockRegion(int16_t handle, uint8_t action, uint32_t offset, uint32_t length);
