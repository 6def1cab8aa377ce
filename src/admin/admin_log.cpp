// Admin lines through the door's LogLine.
#include "admin/admin_log.h"

#include <cstdio>

#include "cmdlog/activity_log.h"
#include "platform/clock.h"
#include "util/strings.h"

namespace {

// Stays false until StartAdminLog is given a path, so changes made before that are not logged.
bool Logging = false;
std::string User;

std::string NowStamp() {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{date.year},
                unsigned{date.month}, unsigned{date.day}, unsigned{time.hour},
                unsigned{time.minute}, unsigned{time.second});
  return text;
}

}  // namespace

void StartAdminLog(std::string_view path, std::string_view user) {
  Logging = !path.empty();
  // AdminMain refuses a longer path before it comes here, so the cut does not shorten a path from
  // the command line. A cut path would name another file.
  LogPath = CutText(path, kLogPathMax);
  User = std::string(user);
}

void LogAdminChange(std::string_view what) {
  if (!Logging) return;
  LogLine(".   Admin " + User + " " + NowStamp() + ": " + std::string(what));
}
