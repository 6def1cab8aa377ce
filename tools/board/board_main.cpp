// vortan-board: a bulletin board for trying the VORTAN door on this host.
#include <cstdio>
#include <string>

#include "board/board_layout.h"
#include "board/board_options.h"
#include "board/call_command.h"
#include "board/serve_command.h"

namespace {

// Reads the command line and hands the options to the one command they name. Exit code 2 is kept
// for a command line that makes no sense, while RunInit gives 1 when the board cannot be laid out.
// The call and serve commands choose their own codes, which main passes on unchanged.
int RunInit(const board::BoardOptions& options) {
  std::string error;
  if (!board::LayOutBoard(options.root, options.layout, error)) {
    std::fprintf(stderr, "vortan-board: %s\n", error.c_str());
    return 1;
  }
  const std::string doorDir = board::DoorDirectory(options.root);
  std::printf("vortan-board: a board with %d nodes in %s\n", options.layout.nodes,
              options.root.c_str());
  std::printf("vortan-board: the door runs in %s with the switches of %s/VORTAN.CMD\n",
              doorDir.c_str(), doorDir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  board::BoardOptions options;
  std::string error;
  if (!board::ParseBoardOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "vortan-board: %s\n", error.c_str());
    return 2;
  }
  // Line buffering must be set before the first output to stdout; with it each message appears
  // when its line ends, even into a pipe or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  switch (options.command) {
    case board::Command::kHelp:
      std::fputs(board::HelpText().c_str(), stdout);
      return 0;
    case board::Command::kInit:
      return RunInit(options);
    case board::Command::kCall:
      return board::RunCall(options);
    case board::Command::kServe:
      return board::RunServe(options);
  }
  return 2;
}
