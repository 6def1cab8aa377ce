// vortan-board's command line: the command, the board directory and the
// options of each command.
#pragma once

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "board/door_run.h"

namespace board {

enum class Command { kHelp, kInit, kCall, kServe };

// Where the caller of `call` sits.
enum class LineChoice {
  kLocal,   // at this terminal, as the local caller (no line)
  kPty,     // at this terminal, through a pty
  kSocket,  // at this terminal, through a socket
};

struct BoardOptions {
  Command command = Command::kHelp;
  std::string root;              // DIR
  LayoutOptions layout;          // init
  Caller caller;                 // call, serve (the name only for call)
  int node = 0;                  // call: 0 = the first free node
  LineChoice line = LineChoice::kLocal;
  std::string switches;          // call, serve: appended to the door's command line
  std::string door;              // call, serve: the door program; "" = beside this one
  int port = -1;                 // serve: 0 = any free port
  int nameSeconds = 60;          // serve: from the connection to a name given
};

// Reads argv into `options`. False, with `error` set, when it does not make
// sense; --help anywhere gives Command::kHelp.
bool ParseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& error);

// What --help shows.
std::string HelpText();

}  // namespace board
