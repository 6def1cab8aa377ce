// The result codes the program gives or reacts to, one name each: the DOS
// error codes of the file services, the run time's I/O and run-time error
// codes, and the codes of a DOS call that failed through the critical-error
// path. Every layer takes them from here; their texts are the table in
// util/dos_error_text.cpp. 0 is success throughout.
#pragma once

#include <cstdint>

namespace platform {

// DOS error codes, as the file services and ExtendedError give them.
constexpr uint16_t kFunctionInvalid = 1;     // a seek method above 2
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;        // also a name with a NUL byte in it
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;        // also a refused sharing-mode open
constexpr uint16_t kHandleInvalid = 6;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kAccessCodeInvalid = 12;  // an open mode DOS does not know
constexpr uint16_t kDataInvalid = 13;        // a door file of fewer than 16 lines
constexpr uint16_t kDriveInvalid = 15;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;        // a wildcard that matches nothing
constexpr uint16_t kSeekError = 25;
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kReadFault = 30;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;   // the extended error of every sharing refusal
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kNetworkRequestUnsupported = 50;  // a file system that cannot hold locks
constexpr uint16_t kFileExists = 80;

// The run time's I/O error codes.
constexpr uint16_t kDiskReadError = 100;
constexpr uint16_t kDiskWriteError = 101;
constexpr uint16_t kFileNotOpen = 103;
constexpr uint16_t kFileNotOpenForInput = 104;
constexpr uint16_t kFileNotOpenForOutput = 105;

// A DOS call that failed through the critical-error path gives 150 plus the
// critical error's number: 12 a general failure, 13 a sharing violation (a
// refused compatibility open or create).
constexpr uint16_t kCriticalErrorBase = 150;
constexpr uint16_t kCriticalGeneralFailure = kCriticalErrorBase + 12;    // 162
constexpr uint16_t kCriticalSharingViolation = kCriticalErrorBase + 13;  // 163

// The run time's run-time error codes.
constexpr uint16_t kRangeCheckError = 201;  // a balance beyond the signed 32-bit range

}  // namespace platform
