// The stale read after a first write, looked for on purpose: one host makes
// new files one after another as the door makes VORTAN.DAT (create-new,
// which holds the new file, a record written, closed); another host looks
// for each name in the directory's listing until it is there, waits for
// the writer's note that the file is closed, and opens the file as the
// door opens VORTAN.DAT (read-write in compatibility mode, a busy file
// tried again) and reads it under that hold. A read of fewer bytes than
// were written is a stale read: a host that believes the new file still
// empty. (An open between the create and its claim, before the note, finds
// the file empty as it is then; the door's create-new sees to that case,
// so the reader does not open before the note.)
//
//   multihost_first_write write DIR COUNT   makes DIR/FWnnnn.DAT, then the
//                                           note DIR/FWnnnn.CLO, waits for
//                                           the reader's DIR/FWnnnn.ACK
//   multihost_first_write read DIR COUNT    reads each, says
//                                           "read N of COUNT whole, S short"
//                                           and the first short reads
// Both end with 0 once COUNT files are done (the reader's line tells), 1 when
// a step could not be made (said on the standard error).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/tool.h"

namespace {

constexpr uint32_t kRecordSize = 51;  // one account record
constexpr uint64_t kWaitMs = 60'000;

std::string Numbered(const std::string& dir, int i, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "/FW%04d.%s", i, extension);
  return dir + name;
}

bool IsThere(const std::string& name) {
  platform::FoundFile found;
  return platform::FindFirst(name, found) == 0;
}

// Makes the empty file `name`; false when it cannot.
bool MakeNote(const std::string& name) {
  const int16_t handle = HandleCreateNew(ToAsciiz(name).c_str());
  if (handle < 0) return false;
  HandleClose(handle);
  return true;
}

// Waits for `name` to be there, looking every millisecond.
bool WaitFor(const std::string& name) {
  const uint64_t until = platform::MonotonicMs() + kWaitMs;
  while (!IsThere(name)) {
    if (platform::MonotonicMs() >= until) return false;
    platform::DelayMs(1);
  }
  return true;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "multihost_first_write: %s\n", what.c_str());
  return 1;
}

int Write(const std::string& dir, int count) {
  const std::string record(kRecordSize, 'R');
  for (int i = 1; i <= count; ++i) {
    const std::string name = Numbered(dir, i, "DAT");
    const int16_t handle = HandleCreateNew(ToAsciiz(name).c_str());
    if (handle < 0) return Fail("cannot make " + name);
    if (HandleWrite(handle, record.data(), kRecordSize) != 0) return Fail("cannot write " + name);
    if (HandleClose(handle) != 0) return Fail("cannot close " + name);
    if (!MakeNote(Numbered(dir, i, "CLO"))) return Fail("cannot make the note of " + name);
    if (!WaitFor(Numbered(dir, i, "ACK"))) return Fail("no reader for " + name);
  }
  return 0;
}

int Read(const std::string& dir, int count) {
  int whole = 0;
  std::string shortReads;
  for (int i = 1; i <= count; ++i) {
    const std::string name = Numbered(dir, i, "DAT");
    if (!WaitFor(name)) return Fail(name + " never came");
    if (!WaitFor(Numbered(dir, i, "CLO"))) return Fail(name + " was never closed");
    int16_t handle = -1;
    if (const uint16_t code = OpenHandleRetrying(name, ShareReadWrite, RetryBounded, handle)) {
      return Fail("cannot open " + name + ": DOS error " + std::to_string(code));
    }
    char bytes[kRecordSize * 2];
    uint32_t got = 0;
    const uint16_t read = HandleRead(handle, bytes, sizeof bytes, got);
    HandleClose(handle);
    if (read != 0) return Fail("cannot read " + name);
    if (got == kRecordSize) {
      ++whole;
    } else if (shortReads.size() < 200) {
      shortReads += " FW" + std::to_string(i) + ":" + std::to_string(got);
    }
    if (!MakeNote(Numbered(dir, i, "ACK"))) return Fail("cannot make the reader's note of " + name);
  }
  std::printf("read %d of %d whole, %d short%s\n", whole, count, count - whole, shortReads.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartToolPlatform(argc, argv);
  if (argc != 4) return Fail("usage: multihost_first_write write|read DIR COUNT");
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  const int count = std::atoi(argv[3]);
  if (count < 1) return Fail("COUNT must be 1 or more");
  if (mode == "write") return Write(dir, count);
  if (mode == "read") return Read(dir, count);
  return Fail("usage: multihost_first_write write|read DIR COUNT");
}
