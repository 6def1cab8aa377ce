// vortan-admin, the time bank's maintenance program.
#include <string>
#include <vector>

#include "admin/admin_main.h"
#include "platform/program_exit.h"
#include "platform/tool.h"

int main(int argc, char** argv) {
  platform::StartToolPlatform(argc, argv);
  // The first entry of `argv` is the program's own name, so the arguments proper start one further
  // on.
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::EndProgram(AdminMain(args));
}
