// The admin program started with fork and exec: the child only opens its
// files, sets its limit and runs the program, so a test with threads of its
// own may start it too.
#include "admin_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_programs.h"

namespace e2e {

pid_t StartAdmin(const std::vector<std::string>& args, const std::string& outFile,
                 const std::string& errFile, uint64_t fileLimit) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kAdminProgram));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* out = outFile.c_str();
  const char* err = errFile.empty() ? nullptr : errFile.c_str();
  const rlimit limit{fileLimit, fileLimit};
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int errFd =
      err == nullptr ? outFd : open(err, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (outFd < 0 || errFd < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
      dup2(errFd, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (fileLimit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  execv(kAdminProgram, argv.data());
  _exit(127);
}

int WaitForAdmin(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunAdmin(const std::vector<std::string>& args, const std::string& outFile,
             const std::string& errFile) {
  return WaitForAdmin(StartAdmin(args, outFile, errFile));
}

}  // namespace e2e
