// The sharing check (src/admin/sharing_check.h) as a program of its own,
// for the multi-host run: multihost_check_sharing DIR [--meet-seconds N].
// It prints the check's report and ends with its result.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "admin/sharing_check.h"
#include "platform/environment.h"
#include "platform/program_exit.h"

namespace {

void PrintLine(std::string_view line) {
  std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--meet-seconds")) {
    std::fprintf(stderr, "usage: multihost_check_sharing DIR [--meet-seconds N]\n");
    return 2;
  }
  platform::StartPlatform(argc, argv);
  SharingCheckOptions options;
  options.directory = argv[1];
  if (argc == 4) options.meetSeconds = static_cast<uint32_t>(std::atoi(argv[3]));
  options.say = PrintLine;
  platform::EndProgram(RunSharingCheck(options));
}
