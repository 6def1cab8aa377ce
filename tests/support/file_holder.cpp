// The holder: a child that opens the file, tells the parent its result and
// waits on a pipe; no sleeps on either side.
#include "support/file_holder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/testing_files.h"

namespace {

// Waits for the holder to end; true when it exited with 0.
bool WaitForHolder(pid_t pid) {
  int status = 0;
  // A signal that interrupts the wait gives EINTR, and the wait starts again so that the child is
  // still reaped. Other errors give false, as does a child ended by a signal or with a code other
  // than 0.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The source gets pid -1, so that its destructor finds nothing to release. With both objects
// naming the child, the process would be released and the descriptor closed twice.
FileHolder::FileHolder(FileHolder&& other) noexcept
    : pid(other.pid), release(other.release), openResult(other.openResult) {
  other.pid = -1;
  other.release = -1;
}

FileHolder& FileHolder::operator=(FileHolder&& other) noexcept {
  // Assigned to itself, the holder would release its own child, so that case changes nothing.
  if (this != &other) {
    ReleaseFile(*this);
    pid = other.pid;
    release = other.release;
    openResult = other.openResult;
    other.pid = -1;
    other.release = -1;
  }
  return *this;
}

FileHolder::~FileHolder() { ReleaseFile(*this); }

namespace {

FileHolder Hold(std::string_view dosName, uint8_t mode, bool create, platform::TurnWait wait) {
  FileHolder holder;
  int toParent[2];
  int toChild[2];
  if (pipe(toParent) != 0) {
    ADD_FAILURE() << "no pipe for the holder";
    return holder;
  }
  if (pipe(toChild) != 0) {
    ADD_FAILURE() << "no pipe for the holder";
    close(toParent[0]);
    close(toParent[1]);
    return holder;
  }
  const std::string name(dosName);
  const pid_t child = fork();
  if (child == 0) {
    close(toParent[0]);
    close(toChild[1]);
    platform::SetTurnWait(wait);
    int16_t handle = platform::kNoHandle;
    const uint16_t result =
        create ? platform::CreateFile(name, handle) : platform::OpenFile(name, mode, handle);
    // The answer goes out only after the open has returned, so the parent's blocking read also
    // waits for the open. Exit code 2 makes WaitForHolder report a bad end.
    if (write(toParent[1], &result, sizeof result) != sizeof result) _exit(2);
    char go;
    // The loop goes round only on an error such as an interrupted read. The release byte (1) and
    // the end of the pipe (0) both let the child go on to its exit.
    while (read(toChild[0], &go, 1) < 0) {
    }
    _exit(0);  // closes the handle with the rest of the process
  }
  // The parent must drop its copy of the write end before it reads: if the child died without
  // answering, the read would otherwise wait forever instead of giving 0.
  close(toParent[1]);
  close(toChild[0]);
  if (child < 0) {
    ADD_FAILURE() << "cannot fork the holder";
    close(toParent[0]);
    close(toChild[1]);
    return holder;
  }
  // Set before the answer is read, so that a holder that did not answer is still released and
  // reaped through the returned object.
  holder.pid = child;
  holder.release = toChild[1];
  if (read(toParent[0], &holder.openResult, sizeof holder.openResult) !=
      sizeof holder.openResult) {
    ADD_FAILURE() << "the holder did not answer";
    holder.openResult = 0xFFFF;
  }
  close(toParent[0]);
  return holder;
}

}  // namespace

FileHolder HoldFile(std::string_view dosName, uint8_t mode, bool create) {
  return Hold(dosName, mode, create, platform::TurnWait::kNone);
}

FileHolder HoldFileAtFirstTry(std::string_view dosName, uint8_t mode) {
  return Hold(dosName, mode, false, platform::TurnWait::kJustBegun);
}

FileHolder StopInClaim(std::string_view dosName, uint8_t mode) {
  FileHolder holder;
  const std::string name(dosName);
  const pid_t child = fork();
  if (child == 0) {
    // The hook is given the bare file name: in C:\DATA\USERS.DAT the last separator is at index 7,
    // so the leaf is USERS.DAT. A name with no separator is used whole.
    const std::size_t cut = name.find_last_of("\\/:");
    const std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    // Set after the fork, so the hook exists in the child alone and the parent's own opens do not
    // stop.
    platform::testing::AfterGuardTaken(leaf, [] { raise(SIGSTOP); });
    int16_t handle = platform::kNoHandle;
    platform::OpenFile(name, mode, handle);
    _exit(0);
  }
  if (child < 0) {
    ADD_FAILURE() << "cannot fork the holder";
    return holder;
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child too; without it the wait would last until
  // an exit that a stopped child does not reach. A child whose open ran through exits instead, and
  // fails the check below.
  while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (!WIFSTOPPED(status)) {
    ADD_FAILURE() << "the holder did not stop in its claim";
    return holder;
  }
  // The field release stays -1, and by that ReleaseFile knows a holder that cannot answer a byte
  // and has to be killed.
  holder.pid = child;
  holder.openResult = 0;
  return holder;
}

// A byte, not only the end of the pipe: holders forked later inherit its
// write end.
void ReleaseFile(FileHolder& holder) {
  if (holder.pid < 0) return;
  if (holder.release < 0) return KillHolder(holder);  // stopped in its claim
  if (write(holder.release, "x", 1) != 1) ADD_FAILURE() << "cannot release the holder";
  close(holder.release);
  if (!WaitForHolder(holder.pid)) ADD_FAILURE() << "the holder did not end cleanly";
  holder.pid = -1;
  holder.release = -1;
}

void KillHolder(FileHolder& holder) {
  if (holder.pid < 0) return;
  kill(holder.pid, SIGKILL);
  // This only reaps the child. Its result is ignored, since an end by SIGKILL counts as false
  // there.
  WaitForHolder(holder.pid);
  if (holder.release >= 0) close(holder.release);
  holder.pid = -1;
  holder.release = -1;
}

void ReleaseFileAction(void* context) { ReleaseFile(*static_cast<FileHolder*>(context)); }
