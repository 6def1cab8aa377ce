// check-sharing [DIR]: this side of the two-sided sharing check, reported
// line by line on the standard output as it goes.
#include <string>
#include <string_view>

#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/sharing_check.h"

namespace {

static_assert(kSharingHolds == kAdminDone);
static_assert(kSharingNotChecked == kAdminRefused);
static_assert(kSharingFails == kAdminFaults);

void SayLine(std::string_view line) { Say(std::string(line) + "\n"); }

}  // namespace

int RunCheckSharing(const AdminRequest& request) {
  SharingCheckOptions options;
  options.directory = request.operands.empty() ? request.bank : request.operands.front();
  if (request.meetSeconds != 0) options.meetSeconds = request.meetSeconds;
  options.say = SayLine;
  return RunSharingCheck(options);
}
