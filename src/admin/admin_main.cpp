// The command line, the help, the log and the signals, then the command.
#include "admin/admin_main.h"

#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_help.h"
#include "admin/admin_log.h"
#include "admin/admin_session.h"
#include "cmdlog/activity_log.h"
#include "platform/program_exit.h"
#include "platform/tool.h"
#include "platform/wait.h"

namespace {

// Until a change is made (BeginChange holds them from there on),
// a signal stops the program with nothing changed.
void StopWithNothingChanged() {
  // Refuse's result is dropped because a stop action has no caller to hand an exit code to, so
  // EndProgram is given the same code directly.
  Refuse(kAdminInterrupted, "stopped by a signal - nothing was changed");
  platform::EndProgram(kAdminInterrupted);
}

// The switch has no default and names each command, with the two that AdminMain answers itself
// grouped at the end.
int RunCommand(const AdminRequest& request) {
  switch (request.command) {
    case AdminCommand::kList:
      return RunList(request);
    case AdminCommand::kShow:
      return RunShow(request);
    case AdminCommand::kSet:
      return RunSet(request);
    case AdminCommand::kAdd:
      return RunAdd(request);
    case AdminCommand::kRename:
      return RunRename(request);
    case AdminCommand::kDelete:
      return RunDelete(request);
    case AdminCommand::kPurge:
      return RunPurge(request);
    case AdminCommand::kCheck:
      return RunCheck(request);
    case AdminCommand::kImport:
      return RunImport(request);
    case AdminCommand::kExport:
      return RunExport(request);
    case AdminCommand::kCheckSharing:
      return RunCheckSharing(request);
    case AdminCommand::kBackup:
      return RunBackup(request);
    case AdminCommand::kRestore:
      return RunRestore(request);
    case AdminCommand::kBulletin:
      return RunBulletin(request);
    case AdminCommand::kNone:
    case AdminCommand::kHelp:
      break;
  }
  // Reached only for kNone and kHelp, which AdminMain answers before it calls this.
  return kAdminUsage;
}

}  // namespace

int AdminMain(const std::vector<std::string>& args) {
  AdminRequest request;
  std::string error;
  if (!ParseAdminRequest(args, request, error)) return Refuse(kAdminUsage, error);
  // A missing command without --help was already refused by the parser, so kNone here means a bare
  // --help and asks for the general help.
  if (request.help || request.command == AdminCommand::kNone) {
    Say(AdminHelp(request.command));
    return kAdminDone;
  }
  if (request.command == AdminCommand::kHelp) {
    AdminCommand about = AdminCommand::kNone;
    if (!request.operands.empty()) {
      AdminRequest named;
      // The result can be ignored: FitsCommand has already refused an operand that names no
      // command. For `help list` this parses `list --help`, and only the command found is used.
      ParseAdminRequest({request.operands[0], "--help"}, named, error);
      about = named.command;
    }
    Say(AdminHelp(about));
    return kAdminDone;
  }
  // StartAdminLog cuts the path to kLogPathMax, so a longer name let through here would send the
  // lines to a different file.
  if (request.log.size() > kLogPathMax) {
    return Refuse(kAdminUsage, "--log names a file of more than " + std::to_string(kLogPathMax) +
                                   " characters");
  }
  // The log and both signal actions are set before the command runs, since LogAdminChanges writes
  // nothing until the log is named.
  StartAdminLog(request.log, platform::UserName());
  platform::SetStopAction(StopWithNothingChanged);
  platform::SetHangUpAction(StopWithNothingChanged);
  return RunCommand(request);
}
