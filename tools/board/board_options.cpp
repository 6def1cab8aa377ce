// The arguments are read one option at a time: ApplyOption knows which
// command takes which option and checks its value, and tells an option of
// another command from an unknown one.
#include "board/board_options.h"

#include <cstdlib>
#include <string_view>

namespace board {

namespace {

// Turns argv into BoardOptions in one pass, after a first look for a request for help.
// ParseBoardOptions walks the words, takes a plain one as the board directory and hands each "--"
// word to ReadName and then ApplyOption. An OptionReader carries the position between them, so an
// option that uses the next word as its value moves the walk on past it. The first fault ends the
// reading with its message in `error`. What depends on the whole line, such as a missing directory
// or the level that serve falls back to, is settled after the walk.
constexpr int kServeLevel = 10;

// A decimal whole number, optionally negative, from `low` to `high`.
bool ParseInt(const std::string& text, long low, long high, int& value) {
  const std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  // Refuses empty text and a lone "-", where no digit is left after the sign. Ten digits are
  // enough for every int; longer texts are refused here, leading zeros included.
  if (at == text.size() || text.size() - at > 10) return false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  long parsed = std::strtol(text.c_str(), nullptr, 10);
  // `value` is written only past this check, so a refused number leaves the option as it was.
  if (parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The state of the walk, shared by ParseBoardOptions, ReadName and TakeValue. `at` is the index of
// the last word used, and the loop's own step goes on from there.
struct OptionReader {
  int argc = 0;
  char** argv = nullptr;
  int at = 0;
  std::string name;   // "--name" of the option just read
  std::string value;  // its value, from "--name=value" or the next word
  bool hasInline = false;
};

// Splits argv[at] into name and inline value.
void ReadName(OptionReader& reader) {
  std::string word = reader.argv[reader.at];
  // Only the first "=" splits the word, so "--switches=/M=90" gives the name "--switches" and the
  // value "/M=90".
  std::size_t equals = word.find('=');
  reader.hasInline = word.starts_with("--") && equals != std::string::npos;
  reader.name = reader.hasInline ? word.substr(0, equals) : word;
  // Without an inline value the old one is cleared, so nothing is left over from the option
  // before.
  reader.value = reader.hasInline ? word.substr(equals + 1) : std::string();
}

// Call it once per option, as it may use up a word. An inline value counts even when empty, as in
// "--name=".
bool TakeValue(OptionReader& reader, std::string& error) {
  if (reader.hasInline) return true;
  if (reader.at + 1 >= reader.argc) {
    error = reader.name + " needs a value";
    return false;
  }
  // The next word is taken whatever it looks like, so "--level -5" works: the walk never sees "-5"
  // as an option of its own.
  reader.value = reader.argv[++reader.at];
  return true;
}

// Returns false in every case, so a caller can set the message and refuse in one statement.
bool Bad(std::string& error, const std::string& text) {
  error = text;
  return false;
}

std::string CommandName(Command command) {
  switch (command) {
    case Command::kInit:
      return "init";
    case Command::kCall:
      return "call";
    case Command::kServe:
      return "serve";
    case Command::kHelp:
      break;
  }
  return "help";
}

// Each branch tests the command together with the name, so an option given to the wrong command
// matches none of them and reaches the list at the end. A branch that matches takes the value,
// checks it and returns. `levelGiven` is set to true by --level and otherwise left alone.
bool ApplyOption(OptionReader& reader, BoardOptions& options, bool& levelGiven,
                 std::string& error) {
  const std::string& name = reader.name;
  const Command command = options.command;
  const bool runsDoor = command == Command::kCall || command == Command::kServe;
  // The limits are those of LayOutBoard, so a bad count is refused before anything is made on
  // disk.
  if (command == Command::kInit && name == "--nodes") {
    if (!TakeValue(reader, error)) return false;
    if (!ParseInt(reader.value, 1, kMaxNodes, options.layout.nodes)) {
      return Bad(error, "--nodes takes 1 to " + std::to_string(kMaxNodes));
    }
    return true;
  }
  if (command == Command::kInit && name == "--event") {
    if (!TakeValue(reader, error)) return false;
    BoardEvent event;
    if (!ParseEvent(reader.value, event)) {
      return Bad(error, "--event takes HH:MM[:SS][,DAY][,done], not \"" + reader.value + "\"");
    }
    // Events add up, while any other option given twice keeps its last value.
    options.layout.events.push_back(event);
    return true;
  }
  // The same option has two targets: for init the text becomes part of the layout and ends up in
  // VORTAN.CMD, for call and serve it is kept for the door's command line.
  if ((command == Command::kInit || runsDoor) && name == "--switches") {
    if (!TakeValue(reader, error)) return false;
    (command == Command::kInit ? options.layout.doorSwitches : options.switches) = reader.value;
    return true;
  }
  if (command == Command::kCall && name == "--name") {
    if (!TakeValue(reader, error)) return false;
    options.caller.name = reader.value;
    return true;
  }
  if (runsDoor && name == "--level") {
    if (!TakeValue(reader, error)) return false;
    // The range is the same on both sides of zero, so -2147483648 is refused although an int could
    // hold it.
    if (!ParseInt(reader.value, -2147483647L, 2147483647L, options.caller.level)) {
      return Bad(error, "--level takes a whole number");
    }
    // The number alone cannot tell a level that was given from the default, and serve needs to
    // know.
    levelGiven = true;
    return true;
  }
  if (runsDoor && name == "--minutes") {
    if (!TakeValue(reader, error)) return false;
    if (!ParseInt(reader.value, 0, 1440, options.caller.minutes)) {
      return Bad(error, "--minutes takes 0 to 1440");
    }
    return true;
  }
  if (command == Command::kCall && name == "--node") {
    if (!TakeValue(reader, error)) return false;
    if (!ParseInt(reader.value, 1, kMaxNodes, options.node)) {
      return Bad(error, "--node takes 1 to " + std::to_string(kMaxNodes));
    }
    return true;
  }
  if (command == Command::kCall && name == "--line") {
    if (!TakeValue(reader, error)) return false;
    if (reader.value == "local") {
      options.line = LineChoice::kLocal;
    } else if (reader.value == "pty") {
      options.line = LineChoice::kPty;
    } else if (reader.value == "socket") {
      options.line = LineChoice::kSocket;
    } else {
      return Bad(error, "--line takes local, pty or socket");
    }
    return true;
  }
  if (runsDoor && name == "--door") {
    if (!TakeValue(reader, error)) return false;
    options.door = reader.value;
    return true;
  }
  if (command == Command::kServe && name == "--port") {
    if (!TakeValue(reader, error)) return false;
    // 0 is a real choice here, so "not given" has to be the -1 that the field starts with.
    if (!ParseInt(reader.value, 0, 65535, options.port)) {
      return Bad(error, "--port takes 0 to 65535");
    }
    return true;
  }
  // Only names that no branch took come here. An option missing from this list would be called
  // unknown when given to the wrong command, so a new branch needs its name added here too.
  for (const char* known : {"--nodes", "--event", "--switches", "--name", "--level", "--minutes",
                            "--node", "--line", "--door", "--port"}) {
    if (name == known) {
      return Bad(error, CommandName(command) + " takes no " + name + " (see vortan-board --help)");
    }
  }
  return Bad(error, "unknown option " + name + " (see vortan-board --help)");
}

}  // namespace

bool ParseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& error) {
  // Starting from the defaults lets a caller use the same object again, and it also makes kHelp
  // the command for the early return below.
  options = BoardOptions{};
  // Help is looked for before anything is checked, so it wins over a bad command or value, and
  // even over a "-h" meant as another option's value. The bare word "help" counts only in first
  // place; later it can be a directory's name.
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--help" || word == "-h" || (i == 1 && word == "help")) return true;
  }
  if (argc < 2) return Bad(error, "no command given (see vortan-board --help)");
  const std::string_view command = argv[1];
  if (command == "init") {
    options.command = Command::kInit;
  } else if (command == "call") {
    options.command = Command::kCall;
  } else if (command == "serve") {
    options.command = Command::kServe;
  } else {
    return Bad(error, "unknown command " + std::string(command) + " (see vortan-board --help)");
  }
  bool levelGiven = false;
  OptionReader reader;
  reader.argc = argc;
  reader.argv = argv;
  reader.at = 2;
  for (; reader.at < argc; ++reader.at) {
    std::string word = argv[reader.at];
    // Short options other than -h do not exist. Without this test "-x" would be taken for the
    // board directory.
    if (word.starts_with("-") && !word.starts_with("--")) {
      return Bad(error, "unknown option " + word + " (see vortan-board --help)");
    }
    if (!word.starts_with("--")) {
      // The directory may stand before, between or after the options; a second plain word is
      // refused, not put in place of the first.
      if (!options.root.empty()) return Bad(error, "one board directory only: " + word);
      options.root = word;
      continue;
    }
    ReadName(reader);
    if (!ApplyOption(reader, options, levelGiven, error)) return false;
  }
  // The directory is asked for first, so "serve" alone complains about that and not about the
  // port.
  if (options.root.empty()) return Bad(error, std::string(command) + " needs the board directory");
  // A port that was given is 0 or more, so a negative one means that --port was absent.
  if (options.command == Command::kServe && options.port < 0) {
    return Bad(error, "serve needs --port N");
  }
  // Callers of serve come in over the network, so they get level 10 in place of the default of
  // `call`, unless --level was given: "serve B --port 23 --level 999" keeps 999.
  if (options.command == Command::kServe && !levelGiven) options.caller.level = kServeLevel;
  return true;
}

// A raw string, so backslashes and quotes stand as they are shown; a closing parenthesis followed
// at once by a double quote would end it early. The limits and defaults in the text are typed by
// hand and must be changed along with the code.
std::string HelpText() {
  return R"(vortan-board: a bulletin board for trying the VORTAN door on this host.

usage:
  vortan-board init DIR [--nodes N] [--event WHEN]... [--switches TEXT]
  vortan-board call DIR [--name NAME] [--level N] [--minutes N] [--node N]
                        [--line local|pty|socket] [--switches TEXT] [--door PATH]
  vortan-board serve DIR --port N [--level N] [--minutes N] [--switches TEXT]
                        [--door PATH]
  vortan-board --help

An option's value is the next word or follows "=" (--nodes=2).

init DIR lays out a board in DIR, as a multi-node board is laid out:
  DIR/SF/SFSYSTEM.DAT      the system directory
  DIR/NODEn/SFNODE.DAT     one directory a node; SFNODE.DAT names C:\SF\
  DIR/NODEn/SFEVENTS.DAT   the board's event schedule
  DIR/NODEn/SFDOORS.DAT    the door information file, written at each call
  DIR/NODEn/CONSOLE.TXT    the door's local screen when the caller is remote
  DIR/DOOR/                the door's current directory: VORTAN.DAT (the
                           accounts, made by the first move of minutes),
                           VORTAN.CMD (the door's switches), VORTAN.LOG
  The door sees DIR as drive C: (VORTAN_DRIVE_C=DIR), so the board's files
  hold drive paths such as C:\NODE1\.
  --nodes N         the number of nodes, 1 to 255 (4)
  --event WHEN      an event of the board, HH:MM[:SS][,DAY][,done]: DAY is
                    sun, mon, tue, wed, thu, fri, sat or daily (daily); done
                    marks it as already run today. Withdrawals never reach
                    past the next event. May be given more than once.
  --switches TEXT   further switches for the door, written into VORTAN.CMD
                    after /LOG=C:\DOOR\VORTAN.LOG (edit that file later as
                    you like), such as --switches "/M=120 /F=23 /T=2"

call DIR runs one call as the board would: it writes the node's door file
(line 9 names the node's directory), starts the door in DIR/DOOR with
  /DAT=C:\NODEn\SFDOORS.DAT /cmdline=C:\DOOR\VORTAN.CMD [TEXT of --switches]
and, when the door has ended, reads line 16 back and says how much extra
time the board grants.
  --name NAME       the caller's name (Sysop)
  --level N         the caller's security level; 999 may list the accounts (999)
  --minutes N       the minutes the caller has for this call, 0 to 1440 (60)
  --node N          the node to call on (the first free one)
  --line local      the caller is the local caller at this terminal (default)
  --line pty        the caller sits at this terminal on the far end of a pty,
                    which the door takes as COM1; the door's screen goes to
                    DIR/NODEn/CONSOLE.TXT
  --line socket     the same through a socket; when this terminal's input
                    ends, the caller hangs up
  --switches TEXT   further switches for this call, added to the command line
                    as they stand. "/" and "-" end a switch value, so quote a
                    value that holds them: --switches '/LOG="/var/log/x.log"'
  --door PATH       the door program (vortan beside vortan-board)

serve DIR --port N serves telnet callers on 127.0.0.1:N (0: any free port;
the port is shown) until it is stopped with Ctrl-C (SIGINT) or SIGTERM. Each
connection takes the first free node; the board offers to echo and to
suppress go-ahead (IAC WILL ECHO, IAC WILL SGA), asks the caller's name,
starts the door with VORTAN_COM1=fd:3,telnet and the door's screen in
DIR/NODEn/CONSOLE.TXT, and when the door has left the line up, tells the
caller on the same connection what the board grants. Several callers may be
on at once, one a node.
  --level N         every caller's security level (10)
  --minutes N       every caller's minutes for the call (60)
  --switches TEXT   as for call
  --door PATH       as for call

Exit codes: call gives the door's (1 when the call cannot be made); init
and serve give 0, or 1 when they cannot do their work; a command line that
makes no sense gives 2. --help (or -h) anywhere shows this text.
)";
}

}  // namespace board
