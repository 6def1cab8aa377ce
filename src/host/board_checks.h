// The check at the start of every call that the board's own files can be
// reached from the board's directory: SFNODE.DAT there, and SFSYSTEM.DAT in
// the directory the node file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The directory named by a node record: the length-prefixed text at byte
// offset 18, only as far as the 256-byte record holds it.
std::string SystemDirOfNodeRecord(const unsigned char (&record)[256]);

// Reads the first record of hostDir + "SFNODE.DAT" (256 bytes; no backslash
// is added) and of sysDir + "SFSYSTEM.DAT" (252 bytes), each opened read
// deny-write with busy results retried for ten seconds. Returns when both
// were read; a file that cannot be opened gets InstallProblemMessage; a
// file shorter than one record ends the program with the run-time error
// exit (platform::kDiskReadError).
void CheckHostFiles(std::string_view hostDir);

// The first record of `path` (`recordLength` bytes, into `record`) as
// CheckHostFiles reads it, opened read deny-write with busy results
// retried for ten seconds, without a message or an ending: 0, the DOS
// code of the open, or platform::kDiskReadError for a file shorter than
// one record (`record` as it was).
uint16_t ReadHostRecord(const std::string& path, uint32_t recordLength, void* record);

// The installation-problem message naming `path`, the normal cursor, a
// click, "Press ENTER to continue...", one line read from the local
// keyboard, and the end of the program with exit code 0. Under /DEBUG the
// line after "Attempted to find " gives the host path, and the log gets
// both with the open's result (`result`, when not 0).
[[noreturn]] void InstallProblemMessage(std::string_view path, uint16_t result = 0);

// 900 Hz for 75 ms, silence, then a pause of 75 ms.
void ClickSound();
