// A file named on the command line, read whole.
#include "admin/input_file.h"

#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "fileio/dos_handles.h"
#include "platform/dos_codes.h"
#include "util/dos_error_text.h"

namespace {

// Reads a named file through DOS handles in blocks of up to 64 KiB, turning a failure into a
// refusal and an exit code for the caller to return.
constexpr uint32_t kMostBytes = 64u << 20;
constexpr uint8_t kReadDenyNone = 0x40;

}  // namespace

bool ReadInputFile(const std::string& name, std::string& text, int& code) {
  const int16_t handle = NameFitsAsciiz(name) ? HandleOpen(ToAsciiz(name).c_str(), kReadDenyNone) : -1;
  if (handle == -1) {
    // A name that does not fit was never opened, so LastDosError would belong to some earlier
    // call.
    const uint16_t rc = NameFitsAsciiz(name) ? LastDosError : uint16_t{platform::kPathNotFound};
    code = Refuse(kAdminRefused, name + " cannot be read: " + DosErrorText(rc));
    return false;
  }
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    const uint16_t rc = HandleRead(handle, buffer, sizeof buffer, got);
    // The size is tested before appending, so `text` never grows past the limit.
    if (rc != 0 || text.size() + got > kMostBytes) {
      HandleClose(handle);
      code = Refuse(kAdminRefused, name + (rc != 0 ? " cannot be read: " + DosErrorText(rc)
                                                   : std::string(" is larger than 64 MiB")));
      return false;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  HandleClose(handle);
  return true;
}
