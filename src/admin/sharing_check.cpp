// The two-sided sharing check (sharing_check.h). The record both sides keep
// in VSHARE.CHK is one line of text, so that a sysop can read a check that
// was left behind:
//
//   VSHARE1 ID0 ID1 COUNT0 COUNT1 TOTAL HOLD PROBE FAULT DONE0 DONE1 LEFT
//
// ID0 and ID1 name the two sides (0 for a place not taken yet); COUNTn is
// how many updates side n has made and TOTAL how many there were in all;
// HOLD is 1 while the first side holds the file for the probe and 2 once
// it has let go; PROBE is what the second side found (1 refused while
// held, 2 never refused, 3 opened while held); FAULT is 1 + the side that
// found an update lost; DONEn is 1 once side n has made its updates; LEFT
// counts the sides that have read the final record.
#include "admin/sharing_check.h"

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "util/dos_error_text.h"

namespace {

constexpr char kCheckFileName[] = "VSHARE.CHK";
constexpr char kProbeNoteName[] = "VSHARE.PRB";  // "refused": the second side's note
constexpr char kRecordTag[] = "VSHARE1";
constexpr uint32_t kRecordSize = 128;
constexpr uint32_t kOpenWaitMs = 10'000;  // as long as the door waits for a busy file
constexpr uint32_t kRetryMs = 100;
constexpr uint32_t kProbePauseMs = 100;
constexpr uint32_t kUpdatePauseMs = 50;
constexpr uint32_t kFinishWaitMs = 120'000;

// The check's record carries these as numbers: what the second side found
// of the first side's hold, and how far that hold is.
constexpr int32_t kProbeNotYet = 0, kProbeRefused = 1, kProbeNeverRefused = 2,
                  kProbeOpenedWhileHeld = 3;
constexpr int32_t kHoldNotYet = 0, kHoldNow = 1, kHoldOver = 2;

struct CheckRecord {
  std::array<uint64_t, 2> id {};
  std::array<int32_t, 2> count {};
  int32_t total = 0;
  int32_t hold = kHoldNotYet;
  int32_t probe = kProbeNotYet;
  int32_t fault = 0;
  std::array<int32_t, 2> done {};
  int32_t left = 0;
};

struct CheckSide {
  SharingCheckOptions options;
  std::string file;  // DOS name of VSHARE.CHK
  std::string note;  // DOS name of VSHARE.PRB
  uint64_t id = 0;
  int slot = -1;     // 0 the first side, 1 the second
  int32_t made = 0;  // updates this side has made
  bool faultFound = false;
};

void Say(const CheckSide& side, const std::string& line) {
  if (side.options.say != nullptr) side.options.say(line);
}

std::string FileIn(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return directory + name;
  return directory + (directory.front() == '/' ? "/" : "\\") + name;
}

bool NoteIsThere(const CheckSide& side) {
  platform::FoundFile found;
  return platform::FindFirst(side.note, found) == 0;
}

uint64_t NewId() {
  std::random_device random;
  uint64_t id = 0;
  while (id == 0) id = (uint64_t{random()} << 32) ^ random() ^ platform::MonotonicMs();
  return id;
}

std::string RecordText(const CheckRecord& r) {
  std::ostringstream out;
  out << kRecordTag << ' ' << std::hex << r.id[0] << ' ' << r.id[1] << std::dec << ' '
      << r.count[0] << ' ' << r.count[1] << ' ' << r.total << ' ' << r.hold << ' ' << r.probe
      << ' ' << r.fault << ' ' << r.done[0] << ' ' << r.done[1] << ' ' << r.left;
  std::string text = out.str();
  text.resize(kRecordSize - 2, ' ');
  return text + "\r\n";
}

// False when the bytes are not a record of this check.
bool ParseRecord(const std::string& text, CheckRecord& r) {
  std::istringstream in(text);
  std::string tag;
  in >> tag >> std::hex >> r.id[0] >> r.id[1] >> std::dec >> r.count[0] >> r.count[1] >>
      r.total >> r.hold >> r.probe >> r.fault >> r.done[0] >> r.done[1] >> r.left;
  return tag == kRecordTag && !in.fail();
}

// Opens VSHARE.CHK as the door opens VORTAN.DAT (read-write, compatibility
// mode), making it when it is missing; a busy file is tried again for up
// to `waitMs`. Gives 0 with `handle`, or the last DOS code.
uint16_t OpenCheckFile(const CheckSide& side, uint32_t waitMs, int16_t& handle) {
  const uint64_t until = platform::MonotonicMs() + waitMs;
  for (;;) {
    handle = HandleOpen(ToAsciiz(side.file).c_str(), platform::kOpenReadWrite);
    uint16_t result = handle >= 0 ? 0 : LastDosError;
    if (result == platform::kFileNotFound) {
      handle = HandleCreateNew(ToAsciiz(side.file).c_str());
      result = handle >= 0 ? 0 : LastDosError;
      if (result == platform::kFileExists) continue;  // the other side made it first
    }
    if (!IsFileBusy(result) || platform::MonotonicMs() >= until) return result;
    platform::DelayMs(kRetryMs);
  }
}

// The record under `handle`; an empty file gives an empty record. False
// when the file holds something else, or cannot be read.
bool ReadRecord(int16_t handle, CheckRecord& record) {
  uint32_t position = 0;
  if (HandleSeek(handle, 0, 0, position) != 0) return false;
  std::string bytes(kRecordSize, '\0');
  uint32_t got = 0;
  if (HandleRead(handle, bytes.data(), kRecordSize, got) != 0) return false;
  record = CheckRecord{};
  if (got == 0) return true;
  bytes.resize(got);
  return ParseRecord(bytes, record);
}

bool WriteRecord(int16_t handle, const CheckRecord& record) {
  uint32_t position = 0;
  const std::string text = RecordText(record);
  return HandleSeek(handle, 0, 0, position) == 0 &&
         HandleWrite(handle, text.data(), static_cast<uint32_t>(text.size())) == 0;
}

void Fault(CheckSide& side, const std::string& what) {
  side.faultFound = true;
  Say(side, "FAULT: " + what);
}

void SayOpenFailure(CheckSide& side, uint16_t result) {
  if (result == platform::kNetworkRequestUnsupported) {
    Fault(side, "the file system under " + side.options.directory +
                    " cannot hold the door's locks (DOS error " + DosErrorText(result) +
                    "): the door refuses every move there.");
  } else if (IsFileBusy(result)) {
    Fault(side, side.file + " stayed busy for ten seconds.");
  } else {
    Say(side, "Cannot open " + side.file + ": DOS error " + DosErrorText(result) + ".");
  }
}

// One visit under the lock: opens, reads, lets `change` look at the record
// and change it, writes it back when `change` says so, closes. False (with
// the finding said) when the file cannot be opened, read or written.
template <typename Change>
bool Visit(CheckSide& side, Change change) {
  int16_t handle = -1;
  const uint16_t result = OpenCheckFile(side, kOpenWaitMs, handle);
  if (result != 0) {
    SayOpenFailure(side, result);
    return false;
  }
  CheckRecord record;
  bool fine = ReadRecord(handle, record);
  if (!fine) {
    Say(side, side.file + " holds something else than this check's record.");
  } else if (change(record) && !WriteRecord(handle, record)) {
    Say(side, "Cannot write " + side.file + ".");
    fine = false;
  }
  HandleClose(handle);
  return fine;
}

// Step 1: a place in the record; the first side waits for the second.
int Meet(CheckSide& side) {
  bool taken = false;
  if (!Visit(side, [&](CheckRecord& r) {
        if (r.id[0] == 0) {
          r = CheckRecord{};
          r.id[0] = side.id;
          side.slot = 0;
          platform::DeleteFile(side.note);  // a note left by a check that did not finish
        } else if (r.id[1] == 0) {
          r.id[1] = side.id;
          side.slot = 1;
        } else {
          taken = true;
          return false;
        }
        return true;
      })) {
    return side.faultFound ? kSharingFails : kSharingNotChecked;
  }
  if (taken) {
    Say(side, side.file + " is left from a check that did not finish (or two checks are "
                          "running already): remove it and start again.");
    return kSharingNotChecked;
  }
  Say(side, std::string("This is the ") + (side.slot == 0 ? "first" : "second") +
                " side of the check in " + side.options.directory + ".");
  if (side.slot == 1) return kSharingHolds;
  const uint64_t until = platform::MonotonicMs() + uint64_t{side.options.meetSeconds} * 1000;
  for (;;) {
    bool met = false;
    if (!Visit(side, [&](CheckRecord& r) {
          met = r.id[1] != 0;
          return false;
        })) {
      return side.faultFound ? kSharingFails : kSharingNotChecked;
    }
    if (met) return kSharingHolds;
    if (platform::MonotonicMs() >= until) break;
    platform::DelayMs(kRetryMs * 5);
  }
  platform::DeleteFile(side.file);
  Say(side, "No second side came within " + std::to_string(side.options.meetSeconds) +
                " seconds: run the check on the other host (or mount) at the same time.");
  return kSharingNotChecked;
}

// Step 2, the first side: holds the file until the second side's note says
// that its open was refused (or for holdMs at most), then lets it go.
bool HoldForProbe(CheckSide& side) {
  int16_t handle = -1;
  const uint16_t result = OpenCheckFile(side, kOpenWaitMs, handle);
  if (result != 0) {
    SayOpenFailure(side, result);
    return false;
  }
  CheckRecord record;
  bool fine = ReadRecord(handle, record);
  if (fine) {
    record.hold = kHoldNow;
    fine = WriteRecord(handle, record);
    const uint64_t until = platform::MonotonicMs() + side.options.holdMs;
    while (fine && !NoteIsThere(side) && platform::MonotonicMs() < until) {
      platform::DelayMs(kProbePauseMs);
    }
    record.hold = kHoldOver;
    fine = fine && WriteRecord(handle, record);
  }
  HandleClose(handle);
  if (!fine) Say(side, "Cannot read or write " + side.file + ".");
  return fine;
}

// Step 2, the second side: single opens, until the hold is over. The first
// refusal is noted in VSHARE.PRB, which tells the first side to let go.
bool Probe(CheckSide& side) {
  const uint64_t until =
      platform::MonotonicMs() + side.options.holdMs + uint64_t{side.options.meetSeconds} * 1000;
  int refusals = 0;
  bool openedWhileHeld = false;
  for (;;) {
    const int16_t handle = HandleOpen(ToAsciiz(side.file).c_str(), platform::kOpenReadWrite);
    const uint16_t result = handle >= 0 ? 0 : LastDosError;
    if (result == 0) {
      CheckRecord record;
      const bool read = ReadRecord(handle, record);
      HandleClose(handle);
      if (!read) {
        Say(side, "Cannot read " + side.file + ".");
        return false;
      }
      if (record.hold == kHoldNow) openedWhileHeld = true;
      if (record.hold == kHoldOver || openedWhileHeld) break;
    } else if (IsFileBusy(result)) {
      if (refusals++ == 0) {
        const int16_t note = HandleCreateNew(ToAsciiz(side.note).c_str());
        if (note >= 0) HandleClose(note);
      }
    } else {
      SayOpenFailure(side, result);
      return false;
    }
    if (platform::MonotonicMs() >= until) {
      Say(side, "The first side did not let go of " + side.file + " in time.");
      return false;
    }
    platform::DelayMs(kProbePauseMs);
  }
  platform::DeleteFile(side.note);
  const int32_t finding = openedWhileHeld ? kProbeOpenedWhileHeld
                          : refusals > 0  ? kProbeRefused
                                          : kProbeNeverRefused;
  if (finding == kProbeRefused) {
    Say(side, "Locks reach across: while the other side held " + side.file +
                  ", this side's opens were refused (" + std::to_string(refusals) +
                  " times), and the file opened once it was let go.");
  } else if (finding == kProbeOpenedWhileHeld) {
    Fault(side, "this side opened " + side.file +
                    " while the other side held it: the locks do not reach across.");
  } else {
    Fault(side, "this side's opens were never refused while the other side held " + side.file +
                    ": the locks do not reach across.");
  }
  return Visit(side, [&](CheckRecord& r) {
    r.probe = finding;
    return true;
  });
}

// Step 3: this side's updates, each after reading the other's back.
bool MakeUpdates(CheckSide& side) {
  const int me = side.slot;
  for (int32_t i = 0; i < side.options.updates; ++i) {
    bool stop = false;
    if (!Visit(side, [&](CheckRecord& r) {
          if (r.fault != 0) {
            stop = true;
            return false;
          }
          if (r.count[me] != side.made || r.total != r.count[0] + r.count[1]) {
            Fault(side, "an update made under the lock was lost: this side made " +
                            std::to_string(side.made) + " and finds " +
                            std::to_string(r.count[me]) + " of them, " +
                            std::to_string(r.total) + " in all; a write under the lock on one " +
                            "side was not seen under the lock on the other.");
            r.fault = 1 + me;
            stop = true;
            return true;
          }
          ++r.count[me];
          ++r.total;
          ++side.made;
          if (side.made == side.options.updates) r.done[me] = 1;
          return true;
        })) {
      return false;
    }
    if (stop) return !side.faultFound;
    platform::DelayMs(kUpdatePauseMs);
  }
  return true;
}

// Step 3's end: waits for the other side, then reads the final record.
int Finish(CheckSide& side) {
  const int me = side.slot;
  const int other = 1 - me;
  const int32_t all = side.options.updates;
  const uint64_t until = platform::MonotonicMs() + kFinishWaitMs;
  CheckRecord last;
  for (;;) {
    bool over = false;
    if (!Visit(side, [&](CheckRecord& r) {
          last = r;
          over = r.fault != 0 || r.done[other] != 0;
          if (over) ++r.left;
          return over;
        })) {
      return side.faultFound ? kSharingFails : kSharingNotChecked;
    }
    if (over) break;
    if (platform::MonotonicMs() >= until) {
      Say(side, "The other side did not finish its updates within " +
                    std::to_string(kFinishWaitMs / 1000) + " seconds.");
      return kSharingNotChecked;
    }
    platform::DelayMs(kRetryMs * 5);
  }
  if (last.left + 1 >= 2) platform::DeleteFile(side.file);
  if (last.fault != 0 && last.fault != 1 + me) {
    Fault(side, "the other side found an update made under the lock lost (see its report).");
  }
  if (me == 0) {
    if (last.probe == kProbeRefused) {
      Say(side, "Locks reach across: the other side's opens were refused while this side held " +
                    side.file + ".");
    } else if (last.probe == kProbeOpenedWhileHeld || last.probe == kProbeNeverRefused) {
      Fault(side, "the other side opened " + side.file +
                      " while this side held it: the locks do not reach across.");
    }
  }
  if (last.fault == 0) {
    if (last.count[0] == all && last.count[1] == all && last.total == 2 * all) {
      Say(side, "Writes under the lock are seen across: each side made " + std::to_string(all) +
                    " updates under the lock, each reading the other's back first, and none "
                    "was lost.");
    } else {
      Fault(side, "the final record holds " + std::to_string(last.total) + " updates of " +
                      std::to_string(2 * all) + ": a write under the lock on one side was not "
                      "seen under the lock on the other.");
    }
  }
  return side.faultFound ? kSharingFails : kSharingHolds;
}

}  // namespace

int RunSharingCheck(const SharingCheckOptions& options) {
  CheckSide side;
  side.options = options;
  side.file = FileIn(options.directory, kCheckFileName);
  side.note = FileIn(options.directory, kProbeNoteName);
  side.id = NewId();
  if (int met = Meet(side); met != kSharingHolds) return met;
  const bool probed = side.slot == 0 ? HoldForProbe(side) : Probe(side);
  if (!probed && !side.faultFound) return kSharingNotChecked;
  if (!MakeUpdates(side) && !side.faultFound) return kSharingNotChecked;
  const int finished = Finish(side);
  if (finished == kSharingHolds) {
    Say(side, "The door's sharing holds between this side and the other.");
  } else if (finished == kSharingFails) {
    Say(side, "The door's sharing does NOT hold here: do not run nodes on this set-up.");
  }
  return finished;
}
