// The event file is read through the record library, each step's failure
// reported as it happens; the scan and the minutes are event_schedule's.
#include "host/event_limit.h"

#include <string>

#include "host/event_schedule.h"
#include "host/host_contract.h"
#include "platform/clock.h"
#include "recbuf/library_report.h"
#include "recbuf/record_file.h"
#include "util/clock_text.h"
#include "util/strings.h"

namespace {

constexpr uint8_t kReadDenyNone = 64;

EventScan ScanEventFile(const std::string& path, uint8_t today) {
  EventScan scan;
  EventFile events;
  ReportRecordFileError("Attempted to Init SFEVENTS", events);
  events.Open(path, false, kReadDenyNone);
  ReportRecordFileError("Attempted to Open " + path, events);
  uint8_t record[kEventRecordLength];
  while (!events.AtEnd()) {
    events.Read(record);  // a read that fails is tried again by the loop
    if (events.status == 0) ScanEvent(scan, record, today);
  }
  events.Close();
  ReportRecordFileError("Attempted to Close SFEVENTS", events);
  // No report follows the destructor: it leaves the status 0.
  return scan;
}

}  // namespace

std::string EventFilePath(std::string_view dir) {
  std::string directory = CutText(dir);
  if (directory.size() > 3 && directory.back() != '\\') directory = CutText(directory + "\\");
  return directory + std::string(kEventFileName);
}

int32_t MinutesToNextEvent(std::string_view dir) {
  uint8_t today = platform::GetDate().dayOfWeek;
  EventScan scan = ScanEventFile(EventFilePath(dir), today);
  return MinutesFromScan(scan, StopwatchClock());
}

int32_t EventFileOpens(std::string_view dir) {
  EventFile events;
  if (events.status != 0) return events.status;
  events.Open(EventFilePath(dir), false, kReadDenyNone);
  if (events.status != 0) return events.status;
  events.Close();
  return events.status;
}
