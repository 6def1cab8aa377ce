// The arguments are read one option at a time against the table of the
// command's own options: ApplyOption checks each value, and an option of
// another command is told from an unknown one.
#include "board/board_options.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "util/long_options.h"

namespace board {

namespace {

// The security level of telnet callers when --level is not given. Caller's own default, 999 by the
// help text, stays in force for call; ParseBoardOptions puts this one in its place for serve
// alone.
constexpr int kServeLevel = 10;

// A decimal whole number, optionally negative, from `low` to `high`.
bool ParseInt(const std::string& text, long low, long high, int& value) {
  // The digits start after a leading minus, so "-" alone leaves none and is refused like an empty
  // text. At most ten digits pass, leading zeros counted: 2147483648 gets through here and is left
  // to the range check.
  const std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  if (at == text.size() || text.size() - at > 10) return false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // Only digits are left by now, so strtol reads the whole text and needs no end pointer. `value`
  // is written after the range check: a refused text leaves the default in place.
  long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The options, a bit each, and the commands that take them.
constexpr uint32_t kNodesOption = 1, kEventOption = 2, kSwitchesOption = 4, kNameOption = 8,
                   kLevelOption = 16, kMinutesOption = 32, kNodeOption = 64, kLineOption = 128,
                   kDoorOption = 256, kPortOption = 512, kNameSecondsOption = 1024;

// The table serves twice: ParseBoardOptions picks the command's own rows from it, and ReadOption
// searches all of it to recognise an option of another command. A new option needs a bit, a row
// here, a place in OptionsOf and a case in ApplyOption.
constexpr LongOption kOptions[] = {
    {"--nodes", kNodesOption, true},
    {"--event", kEventOption, true},
    {"--switches", kSwitchesOption, true},
    {"--name", kNameOption, true},
    {"--level", kLevelOption, true},
    {"--minutes", kMinutesOption, true},
    {"--node", kNodeOption, true},
    {"--line", kLineOption, true},
    {"--door", kDoorOption, true},
    {"--port", kPortOption, true},
    {"--name-seconds", kNameSecondsOption, true},
};

// The options `command` takes.
uint32_t OptionsOf(Command command) {
  // The sets overlap: --switches is in all three, while call and serve share --level, --minutes
  // and --door. serve takes no --name because its callers are asked for theirs on the line.
  switch (command) {
    case Command::kInit:
      return kNodesOption | kEventOption | kSwitchesOption;
    case Command::kCall:
      return kSwitchesOption | kNameOption | kLevelOption | kMinutesOption | kNodeOption |
             kLineOption | kDoorOption;
    case Command::kServe:
      return kSwitchesOption | kLevelOption | kMinutesOption | kDoorOption | kPortOption |
             kNameSecondsOption;
    case Command::kHelp:
      break;
  }
  return 0;
}

// Gives false so that a check can set its message and fail in one return statement.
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

// An option given twice keeps its last value, except --event, which adds to the schedule. On false
// the options read earlier stay stored, so `options` is then only partly filled.
bool ApplyOption(const OptionWord& word, BoardOptions& options, bool& levelGiven,
                 std::string& error) {
  const std::string& value = word.value;
  switch (word.option->tag) {
    case kNodesOption:
      if (!ParseInt(value, 1, kMaxNodes, options.layout.nodes)) {
        return Bad(error, "--nodes takes 1 to " + std::to_string(kMaxNodes));
      }
      return true;
    case kEventOption: {
      // A new event each time, so a day or "done" left out means every day and not yet run,
      // whatever an earlier --event said.
      BoardEvent event;
      if (!ParseEvent(value, event)) {
        return Bad(error, "--event takes HH:MM[:SS][,DAY][,done], not \"" + value + "\"");
      }
      options.layout.events.push_back(event);
      return true;
    }
    // For init the text is kept for VORTAN.CMD; for call and serve it goes on the door's command
    // line. The choice reads options.command, so ParseBoardOptions must set that before any option
    // is read.
    case kSwitchesOption:
      (options.command == Command::kInit ? options.layout.doorSwitches : options.switches) = value;
      return true;
    case kNameOption:
      options.caller.name = value;
      return true;
    case kLevelOption:
      // Both bounds fit an int, so ParseInt's cast loses nothing. The lower one leaves out
      // -2147483648.
      if (!ParseInt(value, -2147483647L, 2147483647L, options.caller.level)) {
        return Bad(error, "--level takes a whole number");
      }
      // The value alone cannot tell: `serve --level 999` asks for what is also Caller's default,
      // and must not be turned into 10.
      levelGiven = true;
      return true;
    case kMinutesOption:
      if (!ParseInt(value, 0, 1440, options.caller.minutes)) {
        return Bad(error, "--minutes takes 0 to 1440");
      }
      return true;
    case kNodeOption:
      // 0 is refused because options.node uses it for the first free node; leaving the option out
      // asks for that. RunCall checks the number against the nodes the board really has.
      if (!ParseInt(value, 1, kMaxNodes, options.node)) {
        return Bad(error, "--node takes 1 to " + std::to_string(kMaxNodes));
      }
      return true;
    case kLineOption:
      if (value == "local") {
        options.line = LineChoice::kLocal;
      } else if (value == "pty") {
        options.line = LineChoice::kPty;
      } else if (value == "socket") {
        options.line = LineChoice::kSocket;
      } else {
        return Bad(error, "--line takes local, pty or socket");
      }
      return true;
    case kDoorOption:
      options.door = value;
      return true;
    case kPortOption:
      // 0 is a real choice, any free port, which is why a port not given is -1.
      if (!ParseInt(value, 0, 65535, options.port)) return Bad(error, "--port takes 0 to 65535");
      return true;
    case kNameSecondsOption:
      if (!ParseInt(value, 1, 3600, options.nameSeconds)) {
        return Bad(error, "--name-seconds takes 1 to 3600");
      }
      return true;
  }
  return true;
}

// Reads the option in words[at], moving `at` past its value.
bool ReadOption(const std::vector<std::string>& words, std::size_t& at,
                std::span<const LongOption> own, BoardOptions& options, bool& levelGiven,
                std::string& error) {
  OptionWord word;
  // ReadLongOption matches the name and finds the value; whether the value makes sense is for
  // ApplyOption to say. When it refuses, the message is already set, such as "--name needs a
  // value".
  switch (ReadLongOption(words, at, own, word, error)) {
    case OptionRead::kTaken:
      return ApplyOption(word, options, levelGiven, error);
    case OptionRead::kRefused:
      return false;
    case OptionRead::kUnknown:
      break;
  }
  // The command's own options were tried first, so a hit here belongs to another command: `init B
  // --port 23` gives "init takes no --port", while --colour drops through to the unknown option
  // below.
  for (const LongOption& option : kOptions) {
    if (word.name == option.name) {
      return Bad(error, CommandName(options.command) + " takes no " + word.name +
                            " (see vortan-board --help)");
    }
  }
  return Bad(error, "unknown option " + word.name + " (see vortan-board --help)");
}

}  // namespace

bool ParseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& error) {
  // A BoardOptions used before brings nothing along, and the command is kHelp until another is
  // recognised.
  options = BoardOptions{};
  // Help is looked for before anything is checked, so `call B --level x -h` shows it in spite of
  // the bad level. Plain "help" counts only as the first word, which leaves it usable as a
  // directory name.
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
  std::vector<LongOption> own;
  for (const LongOption& option : kOptions) {
    if (OptionsOf(options.command) & option.tag) own.push_back(option);
  }
  const std::vector<std::string> words(argv + 1, argv + argc);
  bool levelGiven = false;
  // words[0] is the command. ReadOption moves `at` over a value in the next word, so in `--level
  // -5` the "-5" is not mistaken for an option here.
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word.starts_with("-") && !word.starts_with("--")) {
      return Bad(error, "unknown option " + word + " (see vortan-board --help)");
    }
    if (!word.starts_with("--")) {
      // The directory may stand before, between or after the options, so its absence shows only
      // after the loop.
      if (!options.root.empty()) return Bad(error, "one board directory only: " + word);
      options.root = word;
      continue;
    }
    if (!ReadOption(words, at, own, options, levelGiven, error)) return false;
  }
  if (options.root.empty()) return Bad(error, std::string(command) + " needs the board directory");
  if (options.command == Command::kServe && options.port < 0) {
    return Bad(error, "serve needs --port N");
  }
  // This waits until all words are read, as --level may be the last of them.
  if (options.command == Command::kServe && !levelGiven) options.caller.level = kServeLevel;
  return true;
}

// The defaults in brackets are typed by hand: a change to kServeLevel or to a default in
// BoardOptions has to be made here too.
std::string HelpText() {
  return R"(vortan-board: a bulletin board for trying the VORTAN door on this host.

usage:
  vortan-board init DIR [--nodes N] [--event WHEN]... [--switches TEXT]
  vortan-board call DIR [--name NAME] [--level N] [--minutes N] [--node N]
                        [--line local|pty|socket] [--switches TEXT] [--door PATH]
  vortan-board serve DIR --port N [--level N] [--minutes N] [--switches TEXT]
                        [--door PATH] [--name-seconds N]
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
on at once, one a node. A caller who has given no name within the time of
--name-seconds from the connection (whatever else comes meanwhile), or who
does not read what the board sends for that long, is let go, and so is the
node.
  --level N         every caller's security level (10)
  --minutes N       every caller's minutes for the call (60)
  --switches TEXT   as for call
  --door PATH       as for call
  --name-seconds N  the time a caller has to give a name, 1 to 3600 (60)

Exit codes: call gives the door's (1 when the call cannot be made); init
and serve give 0, or 1 when they cannot do their work; a command line that
makes no sense gives 2. --help (or -h) anywhere shows this text.
)";
}

}  // namespace board
