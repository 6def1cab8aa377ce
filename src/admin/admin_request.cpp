// Reading vortan-admin's command line against a table of its commands.
#include "admin/admin_request.h"

#include <cstddef>
#include <limits>
#include <string_view>

#include "admin/bulletin_text.h"
#include "util/long_options.h"

namespace {

// The options, a bit each; a command takes those of kEveryCommand and its
// own.
constexpr uint32_t kBankOption = 1, kLogOption = 2, kHelpOption = 4, kSortOption = 8,
                   kFormatOption = 16, kUnusedDaysOption = 32, kDryRunOption = 64,
                   kRepairOption = 128, kReplaceOption = 256, kMeetSecondsOption = 512,
                   kCreateOption = 1024, kTopOption = 2048, kAnsiOption = 4096,
                   kAsciiOption = 8192;
// FitsCommand passes over these bits, so the rows of kForms need not repeat them.
constexpr uint32_t kEveryCommand = kBankOption | kLogOption | kHelpOption;

// The last field is true for just those options whose value ApplyOption reads. Both spellings of
// help share one tag and so act alike.
constexpr LongOption kOptions[] = {
    {"--bank", kBankOption, true},
    {"--log", kLogOption, true},
    {"--help", kHelpOption, false},
    {"-h", kHelpOption, false},
    {"--sort", kSortOption, true},
    {"--format", kFormatOption, true},
    {"--unused-days", kUnusedDaysOption, true},
    {"--dry-run", kDryRunOption, false},
    {"--repair", kRepairOption, false},
    {"--replace", kReplaceOption, false},
    {"--meet-seconds", kMeetSecondsOption, true},
    {"--create", kCreateOption, false},
    {"--top", kTopOption, true},
    {"--ansi", kAnsiOption, true},
    {"--ascii", kAsciiOption, true},
};

// One row of the command table: it turns a typed word into a command, and gives FitsCommand the
// operand count, the operand names for its messages and the options allowed.
struct CommandForm {
  AdminCommand command;
  const char* name;
  std::size_t operands;  // how many, except help and check-sharing, which take 0 or 1
  const char* operandNames;
  uint32_t options;  // besides kEveryCommand
};

// Each command but kNone has a row here, and FitsCommand relies on that when it dereferences
// FormOf. For help and check-sharing the 1 is the most they take, and the brackets in the names
// mark the operand as optional.
constexpr CommandForm kForms[] = {
    {AdminCommand::kList, "list", 0, "", kSortOption | kFormatOption},
    {AdminCommand::kShow, "show", 1, "NAME", 0},
    {AdminCommand::kSet, "set", 2, "NAME MINUTES", kCreateOption},
    {AdminCommand::kAdd, "add", 2, "NAME MINUTES", kCreateOption},
    {AdminCommand::kRename, "rename", 2, "OLD NEW", 0},
    {AdminCommand::kDelete, "delete", 1, "NAME", 0},
    {AdminCommand::kPurge, "purge", 0, "", kUnusedDaysOption | kDryRunOption},
    {AdminCommand::kCheck, "check", 0, "", kRepairOption},
    {AdminCommand::kImport, "import", 1, "FILE", kReplaceOption},
    {AdminCommand::kExport, "export", 0, "", 0},
    {AdminCommand::kCheckSharing, "check-sharing", 1, "[DIR]", kMeetSecondsOption},
    {AdminCommand::kBulletin, "bulletin", 0, "", kTopOption | kAnsiOption | kAsciiOption},
    {AdminCommand::kBackup, "backup", 1, "FILE", 0},
    {AdminCommand::kRestore, "restore", 1, "FILE", 0},
    {AdminCommand::kHelp, "help", 1, "[COMMAND]", 0},
};

// Both limits are inclusive, and the error messages quote them.
constexpr int32_t kMostUnusedDays = 36500;
constexpr int32_t kMostMeetSeconds = 3600;

// Null only for kNone, the one command without a row.
const CommandForm* FormOf(AdminCommand command) {
  for (const CommandForm& form : kForms) {
    if (form.command == command) return &form;
  }
  return nullptr;
}

// The match is exact and case-sensitive, so "List" names no command.
const CommandForm* FormNamed(std::string_view name) {
  for (const CommandForm& form : kForms) {
    if (name == form.name) return &form;
  }
  return nullptr;
}

// Lets `add ANN -5` pass -5 on as an operand, while "-h" stays an option. Only the first digit is
// looked at, so "-5x" also counts as an operand.
bool LooksLikeNumber(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

// Stores one option in the request. Success is judged by `error` being empty at the end, so it
// must be empty on entry; ParseAdminRequest clears it and stops at the first failure. An option
// given twice keeps its last value.
bool ApplyOption(uint32_t option, const std::string& value, AdminRequest& request,
                 std::string& error) {
  if (option == kBankOption) {
    request.bank = value;
    if (value.empty()) error = "--bank needs a directory";
  } else if (option == kLogOption) {
    request.log = value;
    if (value.empty()) error = "--log needs a file";
  } else if (option == kHelpOption) {
    request.help = true;
  } else if (option == kSortOption) {
    if (value == "name") {
      request.sort = ListSort::kName;
    } else if (value == "balance") {
      request.sort = ListSort::kBalance;
    } else if (value == "date") {
      request.sort = ListSort::kDate;
    } else {
      error = "--sort takes name, balance or date, not \"" + value + "\"";
    }
  } else if (option == kFormatOption) {
    if (value == "text") {
      request.format = ListFormat::kText;
    } else if (value == "csv") {
      request.format = ListFormat::kCsv;
    } else if (value == "json") {
      request.format = ListFormat::kJson;
    } else {
      error = "--format takes text, csv or json, not \"" + value + "\"";
    }
  } else if (option == kUnusedDaysOption) {
    int32_t days = 0;
    // ParseMinutes allows a sign, so "+30" is accepted as 30, while "-1" parses and is then
    // refused by the lower bound.
    if (!ParseMinutes(value, days) || days < 1 || days > kMostUnusedDays) {
      error = "--unused-days takes a number of days from 1 to " + std::to_string(kMostUnusedDays) +
              ", not \"" + value + "\"";
    }
    // Stored even when refused, but the error makes the whole parse fail, and AdminMain then runs
    // no command.
    request.unusedDays = days;
  } else if (option == kDryRunOption) {
    request.dryRun = true;
  } else if (option == kRepairOption) {
    request.repair = true;
  } else if (option == kReplaceOption) {
    request.replace = true;
  } else if (option == kCreateOption) {
    request.create = true;
  } else if (option == kTopOption) {
    int32_t top = 0;
    if (!ParseMinutes(value, top) || top < 1 || top > kBulletinTopMost) {
      error = "--top takes a number of savers from 1 to " + std::to_string(kBulletinTopMost) +
              ", not \"" + value + "\"";
    }
    request.top = top;
  } else if (option == kAnsiOption || option == kAsciiOption) {
    (option == kAnsiOption ? request.ansiFile : request.asciiFile) = value;
    if (value.empty()) error = std::string(option == kAnsiOption ? "--ansi" : "--ascii") + " needs a file";
  } else if (option == kMeetSecondsOption) {
    int32_t seconds = 0;
    if (!ParseMinutes(value, seconds) || seconds < 1 || seconds > kMostMeetSeconds) {
      error = "--meet-seconds takes a number of seconds from 1 to " +
              std::to_string(kMostMeetSeconds) + ", not \"" + value + "\"";
    }
    // The range check above has ruled out negatives, so the cast keeps the value; a refused one
    // ends the parse.
    request.meetSeconds = static_cast<uint32_t>(seconds);
  }
  return error.empty();
}

// Options that the command does not take, and operands that do not fit it.
bool FitsCommand(const AdminRequest& request, uint32_t optionsSeen, std::string& error) {
  // Help skips every check below, so `purge --help` works without --unused-days.
  if (request.help) return true;
  if (request.command == AdminCommand::kNone) {
    error = "no command given (try --help)";
    return false;
  }
  // kNone has returned above, so FormOf finds a row.
  const CommandForm& form = *FormOf(request.command);
  for (const LongOption& option : kOptions) {
    const bool own = !(option.tag & kEveryCommand);
    // With `list --top 5`, --top is not common to all commands, was seen, and is not in list's
    // options, so the error is "list does not take --top". When several options do not fit, the
    // first in kOptions is the one named.
    if (own && (optionsSeen & option.tag) && !(form.options & option.tag)) {
      error = std::string(form.name) + " does not take " + option.name;
      return false;
    }
  }
  const std::size_t count = request.operands.size();
  const bool atMostOne =
      request.command == AdminCommand::kHelp || request.command == AdminCommand::kCheckSharing;
  const bool fits = atMostOne ? count <= 1 : count == form.operands;
  if (!fits) {
    const std::string takes = form.operands == 0 ? std::string("no operands")
                                                 : std::string(form.operandNames);
    // Commands with an optional operand never get here with too few, since none at all already
    // fits them.
    if (count < form.operands) {
      error = std::string(form.name) + " needs " + takes;
    } else {
      // The operand at index form.operands is the first surplus one: `rename A B C` takes two, so
      // operands[2], "C", is named.
      error = std::string(form.name) + " takes " + takes + ", not also \"" +
              request.operands[form.operands] + "\"";
    }
    return false;
  }
  // ApplyOption accepts only 1 or more, so a negative value can only be the default, meaning the
  // option was not given.
  if (request.command == AdminCommand::kPurge && request.unusedDays < 0) {
    error = "purge needs --unused-days N";
    return false;
  }
  if (request.command == AdminCommand::kCheckSharing && count == 1 &&
      request.operands[0].empty()) {
    error = "check-sharing needs a directory";
    return false;
  }
  // "help" itself is refused along with unknown names. AdminMain depends on this check when it
  // looks up the operand without testing the result.
  if (request.command == AdminCommand::kHelp && count == 1 &&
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

// Gathers the digits as a 64-bit magnitude and applies the sign last. `value` is written only on
// success, so a caller's initial value survives a failure.
bool ParseMinutes(const std::string& text, int32_t& value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Refuses both an empty text and a lone sign.
  if (at == text.size()) return false;
  int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    // The limit is 2147483648, one above the largest int32_t, so that -2147483648 can still be
    // read. Testing after each digit keeps the magnitude small enough that the next multiplication
    // cannot overflow 64 bits.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  // Refuses 2147483648 without a minus sign, which the looser limit in the loop let through.
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

// Makes one pass over the arguments, sorting them into options, the command and operands. Whether
// these fit together is judged only at the end, because options may come before the command they
// belong to.
bool ParseAdminRequest(const std::vector<std::string>& args, AdminRequest& request,
                       std::string& error) {
  request = AdminRequest{};
  error.clear();
  uint32_t optionsSeen = 0;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is dropped; a second one is taken as an ordinary word, as is anything
    // else that begins with "-" from there on.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short to be an option and is kept as a word.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && !LooksLikeNumber(arg)) {
      OptionWord word;
      // Nothing in this loop steps over the VALUE of `--name VALUE`; that is left to
      // ReadLongOption, which is given `i`.
      const OptionRead read = ReadLongOption(args, i, kOptions, word, error);
      if (read == OptionRead::kUnknown) error = "unknown option " + word.name;
      if (read != OptionRead::kTaken) return false;
      // Remembered by tag, since the request alone cannot show whether an option was typed or
      // merely has its default.
      optionsSeen |= word.option->tag;
      if (!ApplyOption(word.option->tag, word.value, request, error)) return false;
      continue;
    }
    // The first word that is not an option must be the command, even after "--"; later ones are
    // its operands.
    if (request.command == AdminCommand::kNone) {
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
