// Test support: a file held open by another process, as another node holds
// it on a shared disk. Only tests include this header.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

struct FileHolder {
  pid_t pid = -1;
  int release = -1;       // closing it lets the holder go
  uint16_t openResult = 0;  // what the holder's open gave
};

// Forks a child that opens `dosName` with the DOS mode byte `mode` (or
// creates it when `create`) and holds it until ReleaseFile. Returns once
// the child's open has happened.
inline FileHolder HoldFile(std::string_view dosName, uint8_t mode, bool create = false) {
  FileHolder holder;
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return holder;
  std::string name(dosName);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    int16_t handle = -1;
    uint16_t rc = create ? platform::CreateFile(name, handle) : platform::OpenFile(name, mode, handle);
    uint8_t report[2] = {static_cast<uint8_t>(rc), static_cast<uint8_t>(rc >> 8)};
    if (write(ready[1], report, 2) != 2) _exit(1);
    char byte;
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  uint8_t report[2] = {0xff, 0xff};
  if (read(ready[0], report, 2) != 2) report[0] = report[1] = 0xff;
  close(ready[0]);
  holder.pid = child;
  holder.release = release[1];
  holder.openResult = static_cast<uint16_t>(report[0] | (report[1] << 8));
  return holder;
}

// Lets the holder go and waits until it has ended (and its holds with it).
inline void ReleaseFile(FileHolder& holder) {
  if (holder.pid < 0) return;
  close(holder.release);
  int status = 0;
  waitpid(holder.pid, &status, 0);
  holder.pid = -1;
}

// For platform::testing::AtMs: releases the FileHolder at `context`.
inline void ReleaseFileAction(void* context) { ReleaseFile(*static_cast<FileHolder*>(context)); }
