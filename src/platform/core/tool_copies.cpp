// Copies of a tool: a fork that runs a piece of work, and a pipe for what
// it reports back.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/internal.h"
#include "platform/tool.h"

namespace platform {

// Runs work in a forked child and brings back its report through a pipe and its result as the exit
// status. StartToolCopy leaves the process id and the read end in the ToolCopy; WaitForToolCopy
// then drains the pipe, reaps the child and sets both to -1.
bool StartToolCopy(const std::function<int(std::string& report)>& work, ToolCopy& copy) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t process = fork();
  if (process < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (process == 0) {
    close(ends[0]);
    std::string report;
    const int result = work(report);
    internal::WriteAll(ends[1], report);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written twice.
    _exit(result & 0xff);
  }
  // While the parent kept its write end open, the read in WaitForToolCopy would never see the end
  // of the report.
  close(ends[1]);
  copy.process = process;
  copy.report = ends[0];
  return true;
}

int WaitForToolCopy(ToolCopy& copy, std::string& report) {
  report.clear();
  // Read before waiting: a child whose report overfills the pipe blocks until someone reads, and
  // waitpid would never return.
  if (copy.report >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(copy.report, buffer, sizeof buffer);
      if (got > 0) {
        report.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    close(copy.report);
    copy.report = -1;
  }
  int status = 0;
  if (copy.process < 0) return 1;
  while (waitpid(copy.process, &status, 0) < 0) {
    if (errno != EINTR) {
      copy.process = -1;
      return 1;
    }
  }
  copy.process = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace platform
