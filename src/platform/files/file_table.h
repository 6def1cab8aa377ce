// The file layer's state: the table of open handles and the extended error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform::internal {

enum class HandleKind { kFile, kNul, kCon };

struct LockedRegion {
  uint32_t offset = 0;  // first byte
  uint32_t length = 0;  // bytes, at least 1
};

struct OpenHandle {
  HandleKind kind = HandleKind::kFile;
  int fd = -1;              // the handle's own descriptor (files only)
  bool canRead = false;     // the DOS access mode allows reading
  bool canWrite = false;    // ... and writing
  bool fdWritable = false;  // the descriptor is open read-write
  uint8_t markers = 0;      // the sharing markers its description holds
  uint64_t device = 0;      // st_dev and st_ino of the file
  uint64_t inode = 0;
  int64_t position = 0;     // the file pointer: the descriptor is this handle's alone, so
                            // it is kept here, as DOS keeps it, and each read and write
                            // says where it goes
  std::string name;         // the file's last component, for the test triggers
  std::string path;         // the host path it was opened by (HeldUnderItsName)
  std::vector<LockedRegion> regions;  // its region locks, none overlapping
  // While the handle's claim denies writing to every other handle (its
  // markers hold kMarkDenyWrite), the file's length changes only through
  // it, so once a look after the claim has found the length (a seek from
  // the end, a write, a read that met the end) the handle follows it
  // through its own writes and cuts until it is closed. Nothing of the
  // file's bytes is kept.
  int64_t knownLength = -1;  // -1 while not known
};

// True when nothing but `entry` can write its file (its claim denies
// writing), so that the length it has found within its open stays so.
bool SoleWriter(const OpenHandle& entry);

// Handles 0 to 4 are DOS's standard handles (0 reads the console, 1 and 2
// write it, 3 and 4 are the null device); the table hands out 5 and up.
constexpr int16_t kFirstFileHandle = 5;
constexpr int16_t kHandleLimit = 255;  // as FILES=255

bool TableFull();
// Adds an open handle; gives its number, or -1 when the table is full.
int16_t AddHandle(OpenHandle entry);
// The open handle, a standard one included; nullptr when not open.
OpenHandle* FindHandle(int16_t handle);
bool IsStandardHandle(int16_t handle);
// Takes the handle out of the table (its descriptor is the caller's).
void RemoveHandle(int16_t handle);
// The table's file handles on the file `device`/`inode`.
std::vector<OpenHandle*> HandlesOnFile(uint64_t device, uint64_t inode);

// Notes a failed operation for ExtendedError and gives `code`: Failed for
// a plain failure, SharingRefused for a refusal by the sharing rules (whose
// extended error is kSharingViolation whatever the code).
uint16_t Failed(uint16_t code);
uint16_t SharingRefused(uint16_t code);
uint16_t LastExtendedError();

// What LastOpenRefusal gives, noted by each open.
void NoteOpenRefusal(OpenRefusal refusal);
OpenRefusal NotedOpenRefusal();

// The host path the kernel keeps for the descriptor `fd`: its file's own
// directory and name, whatever link it was opened through ("" when it
// cannot be read). files/held_name.cpp.
std::string PathOfDescriptor(int fd);

// A second open file description of the file open on `fd`, for reading,
// made through the kernel's link to it (so on the file itself, not on a
// name another process could change); -1 with errno set.
// files/held_name.cpp.
int OpenAnotherDescription(int fd);

// The console device's pending input (device_files.cpp).
uint32_t ReadConsoleBytes(void* buffer, uint32_t count);
void ForgetConsoleInput();

}  // namespace platform::internal
