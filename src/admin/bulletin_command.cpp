// bulletin [--top N] [--ansi FILE] [--ascii FILE]: the biggest savers as a
// bulletin the board shows its callers, each file written whole.
#include <string>
#include <utility>
#include <vector>

#include "admin/account_forms.h"
#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bulletin_text.h"
#include "admin/whole_file.h"
#include "util/dos_error_text.h"

// Reads the bank once, works out the biggest savers and shows them, either on the screen with
// plain line ends or as files with CR LF. Each file is tried on its own and a failure does not
// stop the loop, so one bad name does not cost the other file. Once files are asked for, the
// command is refused when none of them was written.
int RunBulletin(const AdminRequest& request) {
  Bank bank;
  int code = kAdminDone;
  if (!ReadBankWhole(request, bank, code)) return code;
  const int top = request.top > 0 ? request.top : kBulletinTopDefault;
  BulletinFacts facts = BiggestSavers(bank.records, top);
  // The first 16 characters reach through the minutes, as in "2026-01-05 12:00".
  facts.asOf = ChangeStamp(NewAccountRecord()).substr(0, 16);  // now, to the minute
  if (request.ansiFile.empty() && request.asciiFile.empty()) {
    Say(AsciiBulletin(facts, "\n"));
    return kAdminDone;
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (!request.ansiFile.empty()) files.emplace_back(request.ansiFile, AnsiBulletin(facts));
  if (!request.asciiFile.empty()) files.emplace_back(request.asciiFile, AsciiBulletin(facts, "\r\n"));
  std::string written;
  for (const auto& [name, content] : files) {
    int refused = kAdminDone;
    // `refused` is dropped: the exit code depends on `written` alone.
    if (!SharedFileMayBeMade(name, refused)) continue;  // said
    if (const uint16_t rc = WriteWholeFile(name, content)) {
      Warn(name + " cannot be written: " + DosErrorText(rc) + " - it is as it was");
      continue;
    }
    written += (written.empty() ? "" : " and ") + name;
  }
  if (written.empty()) return kAdminRefused;
  // The number found, which can be below `top`.
  const std::size_t named = facts.savers.size();
  const std::string what = named == 0   ? "the bulletin (no minutes banked yet)"
                           : named == 1 ? std::string("the bulletin of the biggest saver")
                                        : "the bulletin of the " + std::to_string(named) + " biggest savers";
  Say(what + " written to " + written + "\n");
  return kAdminDone;
}
