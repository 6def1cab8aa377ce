// Reading vortan-admin's command line against a table of its commands.
#include "admin/admin_request.h"

#include <cstddef>
#include <limits>
#include <string_view>

namespace {

// The options a command takes besides --bank, --log and --help.
enum OptionBit : uint8_t {
  // Each option has a bit of its own, so the options a command takes and the options seen both fit
  // in one byte. Seven of the eight bits are taken.
  kSortOption = 1,
  kFormatOption = 2,
  kUnusedDaysOption = 4,
  kDryRunOption = 8,
  kRepairOption = 16,
  kReplaceOption = 32,
  kMeetSecondsOption = 64,
};

// One row of the command table. The parser, its error texts and CommandName all draw on it, so a
// command without a row cannot be typed.
struct CommandForm {
  AdminCommand command;
  const char* name;
  std::size_t operands;  // how many, except help and check-sharing, which take 0 or 1
  const char* operandNames;
  uint8_t options;
};

constexpr CommandForm kForms[] = {
    {CommandList, "list", 0, "", kSortOption | kFormatOption},
    {CommandShow, "show", 1, "NAME", 0},
    {CommandSet, "set", 2, "NAME MINUTES", 0},
    {CommandAdd, "add", 2, "NAME MINUTES", 0},
    {CommandRename, "rename", 2, "OLD NEW", 0},
    {CommandDelete, "delete", 1, "NAME", 0},
    {CommandPurge, "purge", 0, "", kUnusedDaysOption | kDryRunOption},
    {CommandCheck, "check", 0, "", kRepairOption},
    {CommandImport, "import", 1, "FILE", kReplaceOption},
    {CommandExport, "export", 0, "", 0},
    {CommandCheckSharing, "check-sharing", 1, "[DIR]", kMeetSecondsOption},
    {CommandHelp, "help", 1, "[COMMAND]", 0},
};

// The upper limits are also quoted in the error texts, so text and check change together.
constexpr int32_t kMostUnusedDays = 36500;
constexpr int32_t kMostMeetSeconds = 3600;

// Gives null for CommandNone, which has no row.
const CommandForm* FormOf(AdminCommand command) {
  for (const CommandForm& form : kForms) {
    if (form.command == command) return &form;
  }
  return nullptr;
}

// Compares the whole name and its case: "check" does not find "check-sharing", and "List" finds
// nothing.
const CommandForm* FormNamed(std::string_view name) {
  for (const CommandForm& form : kForms) {
    if (name == form.name) return &form;
  }
  return nullptr;
}

// Lets "add NAME -5" take -5 as an operand. Only the first digit is looked at, so "-5x" also
// becomes an operand; a lone "-" is too short to count.
bool LooksLikeNumber(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

struct OptionForm {
  const char* name;
  uint8_t bit;  // 0 for the options every command takes
  bool takesValue;
};

// A row here also needs a branch in ApplyOption; without one the option would be accepted and
// change nothing.
constexpr OptionForm kOptions[] = {
    {"--bank", 0, true},          {"--log", 0, true},
    {"--help", 0, false},         {"--sort", kSortOption, true},
    {"--format", kFormatOption, true}, {"--unused-days", kUnusedDaysOption, true},
    {"--dry-run", kDryRunOption, false}, {"--repair", kRepairOption, false},
    {"--replace", kReplaceOption, false}, {"--meet-seconds", kMeetSecondsOption, true},
};

// Success is read from `error` being empty, so the caller must clear it before the first option.
// An option given twice keeps its last value.
bool ApplyOption(std::string_view name, const std::string& value, AdminRequest& request,
                 std::string& error) {
  if (name == "--bank") {
    request.bank = value;
    if (value.empty()) error = "--bank needs a directory";
  } else if (name == "--log") {
    request.log = value;
    if (value.empty()) error = "--log needs a file";
  } else if (name == "--help") {
    request.help = true;
  } else if (name == "--sort") {
    if (value == "name") {
      request.sort = SortName;
    } else if (value == "balance") {
      request.sort = SortBalance;
    } else if (value == "date") {
      request.sort = SortDate;
    } else {
      error = "--sort takes name, balance or date, not \"" + value + "\"";
    }
  } else if (name == "--format") {
    if (value == "text") {
      request.format = FormatText;
    } else if (value == "csv") {
      request.format = FormatCsv;
    } else if (value == "json") {
      request.format = FormatJson;
    } else {
      error = "--format takes text, csv or json, not \"" + value + "\"";
    }
  } else if (name == "--unused-days") {
    int32_t days = 0;
    if (!ParseMinutes(value, days) || days < 1 || days > kMostUnusedDays) {
      error = "--unused-days takes a number of days from 1 to " + std::to_string(kMostUnusedDays) +
              ", not \"" + value + "\"";
    }
    request.unusedDays = days;
  } else if (name == "--dry-run") {
    request.dryRun = true;
  } else if (name == "--repair") {
    request.repair = true;
  } else if (name == "--replace") {
    request.replace = true;
  } else if (name == "--meet-seconds") {
    int32_t seconds = 0;
    if (!ParseMinutes(value, seconds) || seconds < 1 || seconds > kMostMeetSeconds) {
      error = "--meet-seconds takes a number of seconds from 1 to " +
              std::to_string(kMostMeetSeconds) + ", not \"" + value + "\"";
    }
    // The value is stored even when it was refused; the error set above makes the caller stop and
    // give up the request.
    request.meetSeconds = static_cast<uint32_t>(seconds);
  }
  return error.empty();
}

// Options that the command does not take, and operands that do not fit it.
bool FitsCommand(const AdminRequest& request, uint8_t optionsSeen, std::string& error) {
  // Comes before the other checks, so "set --help" passes without its operands, and "list --repair
  // --help" passes too.
  if (request.help) return true;
  if (request.command == CommandNone) {
    error = "no command given (try --help)";
    return false;
  }
  // The pointer cannot be null: CommandNone was turned away above, and each other command has a
  // row.
  const CommandForm& form = *FormOf(request.command);
  for (const OptionForm& option : kOptions) {
    // Bit 0 marks the options open to every command. For list the row holds 1 + 2 = 3; --repair is
    // 16, and 3 & 16 is 0, so it is refused. With several misfits, the first in kOptions order is
    // named, not the first typed.
    if (option.bit != 0 && (optionsSeen & option.bit) && !(form.options & option.bit)) {
      error = std::string(form.name) + " does not take " + option.name;
      return false;
    }
  }
  const std::size_t count = request.operands.size();
  const bool atMostOne = request.command == CommandHelp || request.command == CommandCheckSharing;
  const bool fits = atMostOne ? count <= 1 : count == form.operands;
  if (!fits) {
    const std::string takes = form.operands == 0 ? std::string("no operands")
                                                 : std::string(form.operandNames);
    // Only commands with a fixed number of operands can have too few, since the optional operand
    // of help and check-sharing may be absent.
    if (count < form.operands) {
      error = std::string(form.name) + " needs " + takes;
    } else {
      // The index is that of the first operand too many: "rename A B C" takes 2, so operand 2,
      // "C", is named.
      error = std::string(form.name) + " takes " + takes + ", not also \"" +
              request.operands[form.operands] + "\"";
    }
    return false;
  }
  // A given --unused-days is at least 1, so a negative value can only be the default -1.
  if (request.command == CommandPurge && request.unusedDays < 0) {
    error = "purge needs --unused-days N";
    return false;
  }
  if (request.command == CommandCheckSharing && count == 1 && request.operands[0].empty()) {
    error = "check-sharing needs a directory";
    return false;
  }
  // "help help" is refused like an unknown name, although help has a row of its own.
  if (request.command == CommandHelp && count == 1 &&
      (FormNamed(request.operands[0]) == nullptr || request.operands[0] == "help")) {
    error = "no command \"" + request.operands[0] + "\" (try --help)";
    return false;
  }
  return true;
}

}  // namespace

const char* CommandName(AdminCommand command) {
  const CommandForm* form = FormOf(command);
  return form == nullptr ? "" : form->name;
}

bool ParseMinutes(const std::string& text, int32_t& value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Catches both the empty text and a sign with no digits after it.
  if (at == text.size()) return false;
  int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    // Allows one more than the largest value, because -2147483648 has the magnitude 2147483648.
    // Checking after each digit keeps the 64-bit sum from overflowing: it is at most 21474836489
    // when the loop stops.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  // Only a positive 2147483648 is still out of range here. `value` is written on success alone, so
  // callers keep their own default after a failure.
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool ParseAdminRequest(const std::vector<std::string>& args, AdminRequest& request,
                       std::string& error) {
  // Starts from the defaults, so a request used before carries nothing over.
  request = AdminRequest{};
  error.clear();
  uint8_t optionsSeen = 0;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is swallowed; a later one is taken as a command or operand.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && !LooksLikeNumber(arg)) {
      const std::size_t equals = arg.find('=');
      // Without "=", `equals` is npos and the whole argument is the name.
      const std::string name = arg.substr(0, equals);
      const OptionForm* form = nullptr;
      for (const OptionForm& option : kOptions) {
        if (name == option.name || (name == "-h" && std::string_view(option.name) == "--help")) {
          form = &option;
        }
      }
      if (form == nullptr) {
        error = "unknown option " + name;
        return false;
      }
      std::string value;
      if (form->takesValue) {
        if (equals != std::string::npos) {
          value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
          // The next argument is the value whatever it looks like: in "--sort --format",
          // "--format" is the value and is refused as a sort order.
          value = args[++i];
        } else {
          error = name + " needs a value";
          return false;
        }
      } else if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
      // Options may stand before the command, so whether they fit it can only be judged by
      // FitsCommand, once all arguments are read.
      optionsSeen |= form->bit;
      if (!ApplyOption(form->name, value, request, error)) return false;
      continue;
    }
    // The first argument that is no option names the command; later ones are its operands.
    if (request.command == CommandNone) {
      const CommandForm* form = FormNamed(arg);
      if (form == nullptr) {
        error = "unknown command \"" + arg + "\" (try --help)";
        return false;
      }
      request.command = form->command;
    } else {
      request.operands.push_back(arg);
    }
  }
  return FitsCommand(request, optionsSeen, error);
}
