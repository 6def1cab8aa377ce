// Test support: a file held open by another process, as another node holds
// it on a shared disk.
#pragma once

#include <cstdint>
#include <string_view>

struct FileHolder {
  FileHolder() = default;
  FileHolder(FileHolder&& other) noexcept;
  FileHolder& operator=(FileHolder&& other) noexcept;  // releases the file held before
  ~FileHolder();                                       // releases the file, as ReleaseFile

  int pid = -1;                  // the holding process; -1 once it has ended
  int release = -1;              // writing to it lets the holder go
  uint16_t openResult = 0xFFFF;  // what the holder's open (or create) gave
};

// Forks a child that opens `dosName` with the DOS mode byte `mode` (or
// creates it when `create`) and holds it until ReleaseFile. Returns once
// the child's open has happened; openResult tells how it went. A holder
// that cannot be started is a test failure, with openResult 0xFFFF.
FileHolder HoldFile(std::string_view dosName, uint8_t mode, bool create = false);

// As HoldFile, but the open is the first try of another node's retrying
// open (platform::SetTurnWait kJustBegun), which gives way to the turns of
// writers that wait; refused, the child keeps what the refusal left it (a
// writer's turn) until ReleaseFile.
FileHolder HoldFileAtFirstTry(std::string_view dosName, uint8_t mode);

// Forks a child whose open of `dosName` with `mode` stops (SIGSTOP) while
// its claim holds the file's sharing guard, as a node stopped in a
// debugger or a frozen group would; returns once the child has stopped
// (openResult 0 then). ReleaseFile and KillHolder end it with SIGKILL.
FileHolder StopInClaim(std::string_view dosName, uint8_t mode);

// Lets the holder go and waits until it has ended (and its holds with it);
// a holder that does not exit cleanly is a test failure. Does nothing for
// a holder that has ended; one stopped in its claim is killed.
void ReleaseFile(FileHolder& holder);

// Ends the holder with SIGKILL, so that it closes nothing itself, and
// waits until it has ended.
void KillHolder(FileHolder& holder);

// For platform::testing::AtMs: releases the FileHolder at `context`.
void ReleaseFileAction(void* context);
