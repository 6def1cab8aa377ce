// The command line of vortan-admin: one command, its operands and options,
// and the options every command takes (--bank, --log, --help).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class AdminCommand : uint8_t {
  kNone,  // no command given: only --help is allowed then
  kList,
  kShow,
  kSet,
  kAdd,
  kRename,
  kDelete,
  kPurge,
  kCheck,
  kImport,
  kExport,
  kCheckSharing,
  kBulletin,
  kBackup,
  kRestore,
  kHelp,  // help [COMMAND]
};

enum class ListSort : uint8_t { kFileOrder, kName, kBalance, kDate };
enum class ListFormat : uint8_t { kText, kCsv, kJson };

struct AdminRequest {
  AdminCommand command = AdminCommand::kNone;
  std::vector<std::string> operands;  // as typed (names in UTF-8)
  std::string bank = ".";             // the door's directory, a DOS name or a host path
  std::string log;                    // the activity log; empty: changes are not logged
  bool help = false;                  // --help: the command's help, nothing else
  ListSort sort = ListSort::kFileOrder;      // list --sort
  ListFormat format = ListFormat::kText;     // list --format
  int32_t unusedDays = -1;            // purge --unused-days; -1 when not given
  bool dryRun = false;                // purge --dry-run
  bool repair = false;                // check --repair
  bool replace = false;               // import --replace
  bool create = false;                // set and add --create
  uint32_t meetSeconds = 0;           // check-sharing --meet-seconds; 0 when not given
  int32_t top = 0;                    // bulletin --top; 0 when not given
  std::string ansiFile;               // bulletin --ansi
  std::string asciiFile;              // bulletin --ascii
};

// The command's name as typed ("list"); "" for AdminCommand::kNone.
const char* CommandName(AdminCommand command);

// Reads the arguments after the program's name. Options may come before or
// after the command, as "--name VALUE" or "--name=VALUE"; "--" ends the
// options, and an argument of "-" followed by a digit is a number, not an
// option. True with `request` filled, or false with a one-line `error`
// naming what is wrong. With --help the operands are not checked.
bool ParseAdminRequest(const std::vector<std::string>& args, AdminRequest& request,
                       std::string& error);

// A whole decimal number, with an optional sign and no blanks: false for
// anything else or a number outside the signed 32-bit range.
bool ParseMinutes(const std::string& text, int32_t& value);
