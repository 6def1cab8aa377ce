/*
 * A self-pipe held in one process-wide pair of descriptors: the handler writes a caught signal's
 * number as a single byte, and TakeSignal reads the bytes back one per call. CatchSignals has to
 * run first, since it makes the pipe and installs the handler.
 */
#include "board/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace board {

namespace {

int PipeFds[2] = {-1, -1};

void OnSignal(int number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  ssize_t ignored = write(PipeFds[1], &byte, 1);
  (void)ignored;
  // The interrupted code may be about to look at errno, so write must not change it.
  errno = saved;
}

}  // namespace

void CatchSignals(std::initializer_list<int> signals) {
  if (PipeFds[0] < 0 && pipe2(PipeFds, O_CLOEXEC | O_NONBLOCK) != 0) PipeFds[0] = PipeFds[1] = -1;
  signal(SIGPIPE, SIG_IGN);
  for (int number : signals) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
  }
}

void FreshSignalPipe() {
  for (int& fd : PipeFds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (pipe2(PipeFds, O_CLOEXEC | O_NONBLOCK) != 0) PipeFds[0] = PipeFds[1] = -1;
}

int SignalPipeFd() { return PipeFds[0]; }

int TakeSignal() {
  unsigned char byte = 0;
  if (PipeFds[0] < 0 || read(PipeFds[0], &byte, 1) != 1) return 0;
  return byte;
}

}  // namespace board
