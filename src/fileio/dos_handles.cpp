// The DOS handle services, one to one onto the platform's file services.
#include "fileio/dos_handles.h"

#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"

uint16_t LastDosError = 0;
bool LastOpenRefusedForGood = false;

std::string ToAsciiz(std::string_view text) {
  // A NUL inside the text is copied as it is, so NameFitsAsciiz has to be asked separately.
  std::string asciiz(text);
  asciiz.push_back('\0');
  return asciiz;
}

bool NameFitsAsciiz(std::string_view name) { return name.find('\0') == std::string_view::npos; }

namespace {

RefusedLinkReport LinkReport = nullptr;
// True while the report runs. The report may open files itself, and a refused link among them
// would otherwise call it again without end.
bool Reporting = false;

void ReportRefusedLink(const char* name) {
  if (LinkReport == nullptr || Reporting) return;
  // The report's own opens may change the global OpenMode, so it is put back afterwards.
  const uint8_t mode = OpenMode;
  Reporting = true;
  LinkReport(name);
  Reporting = false;
  OpenMode = mode;
}

// The handle an open or create gave, or -1 with its DOS code left in
// LastDosError.
int16_t HandleOrFailure(const char* name, uint16_t rc, int16_t handle) {
  LastOpenRefusedForGood = false;
  if (rc == 0) return handle;
  // Read before the report is called, since opens made there could replace the platform's last
  // refusal.
  const platform::OpenRefusal refusal = platform::LastOpenRefusal();
  if (refusal == platform::OpenRefusal::kForeignLink) ReportRefusedLink(name);
  // Both results are stored after the report has returned; set earlier, they could be overwritten
  // by its opens.
  LastDosError = rc;
  LastOpenRefusedForGood = refusal != platform::OpenRefusal::kNone;
  return platform::kNoHandle;
}

}  // namespace

void SetRefusedLinkReport(RefusedLinkReport report) { LinkReport = report; }

int16_t HandleOpen(const char* name, uint8_t mode) {
  // A successful open therefore leaves 0 here, while the two creates below keep the older code.
  LastDosError = 0;
  int16_t handle = platform::kNoHandle;
  const uint16_t rc = platform::OpenFile(name, mode, handle);
  return HandleOrFailure(name, rc, handle);
}

int16_t HandleCreate(const char* name) {
  int16_t handle = platform::kNoHandle;
  const uint16_t rc = platform::CreateFile(name, handle);
  return HandleOrFailure(name, rc, handle);
}

int16_t HandleCreateNew(const char* name) {
  int16_t handle = platform::kNoHandle;
  const uint16_t rc = platform::CreateNewFile(name, handle);
  return HandleOrFailure(name, rc, handle);
}

uint16_t HandleSeek(int16_t handle, int32_t offset, uint8_t method, uint32_t& position) {
  return platform::SeekFile(handle, offset, method, position);
}

uint16_t HandleRead(int16_t handle, void* buffer, uint32_t count, uint32_t& got) {
  // Cleared first, so that a failed read does not leave the caller an old count.
  got = 0;
  return platform::ReadFile(handle, buffer, count, got);
}

uint16_t HandleWrite(int16_t handle, const void* buffer, uint32_t count) {
  uint32_t written = 0;
  const uint16_t rc = platform::WriteFile(handle, buffer, count, written);
  if (rc != 0) return rc;
  // A short count without an error code is turned into a failure: 10 bytes written of 16 gives
  // kWriteFault.
  return written == count ? 0 : platform::kWriteFault;
}

uint16_t HandleClose(int16_t handle) { return platform::CloseFile(handle); }

void LockRegion(int16_t handle, uint8_t action, uint32_t offset, uint32_t length) {
  // Only action 1 passes true; other values are treated like 0. The result is stored on success
  // too, which clears an earlier error.
  LastDosError = platform::LockFileRegion(handle, action == 1, offset, length);
}
