// The two-sided sharing check (sharing_check.h). VSHARE.CHK holds a head
// record of text, rewritten in place, so that a sysop can read a check
// that was left behind:
//
//   VSHARE2 ID0 ID1 COUNT0 COUNT1 TOTAL HOLD PROBE FAULT DONE0 DONE1
//
// ID0 and ID1 name the two sides (0 for a place not taken yet); COUNTn is
// how many updates side n has made and TOTAL how many there were in all;
// HOLD is 1 while the first side holds the file for the probe and 2 once
// it has let go; PROBE is what the second side found (1 refused while
// held, 2 never refused, 3 opened while held); FAULT is 1 + the side that
// found the first fault, which tells the other side to stop and report it
// too; DONEn is 1 once side n has made its updates and 2 once it has
// checked the whole file after them.
//
// Each update also appends an entry of the same size after the head, as a
// new account appends a record to VORTAN.DAT, at the end of the file as
// its size says under the lock:
//
//   VSHARE2E ID SEQ NUMBER PROCESS PSEQ
//
// ID the side, SEQ its count of updates, NUMBER the entry's place in the
// file (1 for the first), PROCESS which of the side's processes made it
// (1 ..) and PSEQ that process's own count. A host that reads an old size
// writes its entry over another's, which the head's counts then show.
//
// Each side makes its updates in several processes at once, as a board
// runs several nodes on one host: a host's client keeps one view of a
// file for all its processes, and a size that one of them looked up just
// before the other host's append can be the one another of them finds
// once it holds the lock. One process a side never meets that.
#include "admin/sharing_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/tool.h"
#include "util/dos_error_text.h"

namespace {

constexpr char kCheckFileName[] = "VSHARE.CHK";
constexpr char kProbeNoteName[] = "VSHARE.PRB";  // "refused": the second side's note
// "a fault": made by the first side to find one. A name in the directory is
// seen across where a cache keeps a file's old contents, so it reaches a
// side that cannot read the head any more.
constexpr char kFaultNoteName[] = "VSHARE.FLT";
constexpr char kRecordTag[] = "VSHARE2";
constexpr char kEntryTag[] = "VSHARE2E";
constexpr uint32_t kRecordSize = 128;  // the head record and each entry
constexpr int32_t kMostEntries = 2 * 1000;
constexpr uint32_t kRetryMs = 100;
// The updates' opens: one try at each tick, the side's processes all at
// once (ticks of one host's monotonic clock), as doors that have waited
// half a second for a busy file each try at the same 500 ms steps. Every
// process looks the file up at the tick and then waits its turn at the
// lock, so one of them can get the file after the other host's update has
// let it go while its own look-up came before that update: a host whose
// client keeps that look-up's size shows it there.
constexpr uint32_t kTickMs = 20;
constexpr uint32_t kTickTriesMs = 30'000;  // busy for longer: a fault
constexpr uint32_t kProbePauseMs = 100;
constexpr uint32_t kFinishWaitMs = 120'000;

// The check's record carries these as numbers: what the second side found
// of the first side's hold, how far that hold is, and how far each side is.
constexpr int32_t kProbeNotYet = 0, kProbeRefused = 1, kProbeNeverRefused = 2,
                  kProbeOpenedWhileHeld = 3;
constexpr int32_t kHoldNotYet = 0, kHoldNow = 1, kHoldOver = 2;
constexpr int32_t kDoneUpdates = 1, kDoneChecked = 2;  // 0: not yet

// How a side's process that made updates ended (its exit code): its
// updates made; stopped (at a fault note, or with what it said); a fault
// found, with the fault note made by it or found there already.
constexpr int kProcessDone = 0, kProcessStopped = 1, kProcessFault = 4, kProcessFaultNoted = 5;

struct CheckRecord {
  std::array<uint64_t, 2> id {};
  std::array<int32_t, 2> count {};
  int32_t total = 0;
  int32_t hold = kHoldNotYet;
  int32_t probe = kProbeNotYet;
  int32_t fault = 0;
  std::array<int32_t, 2> done {};
};

struct CheckSide {
  SharingCheckOptions options;
  std::string file;  // DOS name of VSHARE.CHK
  std::string note;  // DOS name of VSHARE.PRB
  std::string faultNote;  // DOS name of VSHARE.FLT
  uint64_t id = 0;
  int slot = -1;     // 0 the first side, 1 the second
  int process = 0;   // which of the side's processes making updates (1 ..); 0 the side itself
  int32_t made = 0;  // updates this process has made (the side itself: all of the side's)
  std::string* report = nullptr;  // a process's lines, for the side to say
  bool faultFound = false;   // this side found a fault
  bool otherFault = false;   // the other side did, and said so in the head or its note
  bool faultNoteMine = false;  // this side made VSHARE.FLT
};

struct Entry {
  uint64_t id = 0;
  int32_t seq = 0;
  int32_t number = 0;
  int32_t process = 0;
  int32_t processSeq = 0;
};

void Say(const CheckSide& side, const std::string& line) {
  if (side.report != nullptr) {
    *side.report += line + "\n";
  } else if (side.options.say != nullptr) {
    side.options.say(line);
  }
}

std::string FileIn(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return directory + name;
  return directory + (directory.front() == '/' ? "/" : "\\") + name;
}

bool FileIsThere(const std::string& name) {
  platform::FoundFile found;
  return platform::FindFirst(name, found) == 0;
}

bool NoteIsThere(const CheckSide& side) { return FileIsThere(side.note); }

// True when the other side has found a fault and made its note.
bool OtherFaultNoted(CheckSide& side) {
  if (!side.faultNoteMine && FileIsThere(side.faultNote)) side.otherFault = true;
  return side.otherFault;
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
      << ' ' << r.fault << ' ' << r.done[0] << ' ' << r.done[1];
  std::string text = out.str();
  text.resize(kRecordSize - 2, ' ');
  return text + "\r\n";
}

std::string EntryText(const Entry& e) {
  std::ostringstream out;
  out << kEntryTag << ' ' << std::hex << e.id << std::dec << ' ' << e.seq << ' ' << e.number << ' '
      << e.process << ' ' << e.processSeq;
  std::string text = out.str();
  text.resize(kRecordSize - 2, ' ');
  return text + "\r\n";
}

bool ParseEntry(const std::string& text, Entry& e) {
  std::istringstream in(text);
  std::string tag;
  in >> tag >> std::hex >> e.id >> std::dec >> e.seq >> e.number >> e.process >> e.processSeq;
  return tag == kEntryTag && !in.fail();
}

// False when the bytes are not a record of this check.
bool ParseRecord(const std::string& text, CheckRecord& r) {
  std::istringstream in(text);
  std::string tag;
  in >> tag >> std::hex >> r.id[0] >> r.id[1] >> std::dec >> r.count[0] >> r.count[1] >>
      r.total >> r.hold >> r.probe >> r.fault >> r.done[0] >> r.done[1];
  return tag == kRecordTag && !in.fail();
}

// Opens VSHARE.CHK as the door opens VORTAN.DAT (read-write, compatibility
// mode, a busy file tried again as the door tries it, for up to ten
// seconds), making it when it is missing and this side has no place in it
// yet. Gives 0 with `handle`, or the last DOS code.
uint16_t OpenCheckFile(const CheckSide& side, int16_t& handle) {
  const std::string name = ToAsciiz(side.file);
  return OpenRetrying(ShareReadWrite, RetryBounded, [&]() -> uint16_t {
    handle = HandleOpen(name.c_str(), OpenMode);
    uint16_t result = handle >= 0 ? 0 : LastDosError;
    if (result == platform::kFileNotFound && side.slot < 0) {
      handle = HandleCreateNew(name.c_str());
      result = handle >= 0 ? 0 : LastDosError;
      if (result == platform::kFileExists) {
        // The other side made it first.
        handle = HandleOpen(name.c_str(), OpenMode);
        result = handle >= 0 ? 0 : LastDosError;
      }
    }
    return result;
  });
}

// Opens VSHARE.CHK for an update: read-write, compatibility mode, one try
// a tick until it is not busy (or kTickTriesMs have gone). Gives 0 with
// `handle`, or the last DOS code.
uint16_t OpenAtTicks(const CheckSide& side, int16_t& handle) {
  const std::string name = ToAsciiz(side.file);
  const uint64_t until = platform::MonotonicMs() + kTickTriesMs;
  for (;;) {
    platform::DelayMs(kTickMs - static_cast<uint32_t>(platform::MonotonicMs() % kTickMs));
    handle = HandleOpen(name.c_str(), platform::kOpenReadWrite);
    const uint16_t result = handle >= 0 ? 0 : LastDosError;
    if (!IsFileBusy(result) || platform::MonotonicMs() >= until) return result;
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

// A fault found: said, and noted for the other side once this side has a
// place in the check (a note that is there already is the other side's).
void Fault(CheckSide& side, const std::string& what) {
  side.faultFound = true;
  Say(side, "FAULT: " + what);
  if (side.slot < 0 || side.faultNoteMine || side.otherFault) return;
  const int16_t note = HandleCreateNew(ToAsciiz(side.faultNote).c_str());
  if (note >= 0) {
    HandleClose(note);
    side.faultNoteMine = true;
  } else if (LastDosError == platform::kFileExists) {
    side.otherFault = true;
  }
}

// `waitedMs`: how long a busy file was tried.
void SayOpenFailure(CheckSide& side, uint16_t result, uint32_t waitedMs = kRetrySeconds * 1000) {
  if (result == platform::kNetworkRequestUnsupported) {
    Fault(side, "the file system under " + side.options.directory +
                    " cannot hold the door's locks (DOS error " + DosErrorText(result) +
                    "): the door refuses every move there.");
  } else if (IsFileBusy(result)) {
    Fault(side, side.file + " stayed busy for " + std::to_string(waitedMs / 1000) + " seconds.");
  } else if (result == platform::kFileNotFound && side.slot >= 0) {
    Fault(side, "this side's own write under the lock is not seen: " + side.file +
                    ", which it wrote, is not found; a write on one side was not seen on the "
                    "other.");
  } else {
    Say(side, "Cannot open " + side.file + ": DOS error " + DosErrorText(result) + ".");
  }
}

// What every visit checks in the head once this side has its place: its
// own id still there (its write under the lock seen), and whether the
// other side has found a fault. False when the check is to stop; a fault
// found here is written into the head, for the other side to read.
bool HeadHolds(CheckSide& side, CheckRecord& r) {
  if (side.slot >= 0 && r.id[side.slot] != side.id) {
    Fault(side, "this side's own write under the lock is not seen: its place in " + side.file +
                    " holds another side; a write under the lock on one side was not seen "
                    "under the lock on the other.");
    if (r.fault == 0) r.fault = 1 + side.slot;
    return false;
  }
  if (r.fault != 0 && !side.faultFound) {
    // A fault of this side is one its own process found.
    if (r.fault != 1 + side.slot) side.otherFault = true;
    return false;
  }
  return r.fault == 0;
}

// VSHARE.CHK while a visit holds it: its handle, and its size as the visit
// found it first, before it read anything (as the door finds the size of
// VORTAN.DAT once it holds the file).
struct HeldCheckFile {
  int16_t handle = -1;
  uint32_t size = 0;
};

// The entries after the head, read as the file's size says. False (with
// the fault said) when they are not what the head counts: as many as
// TOTAL, each in its place, each side's in order, this process's (or this
// side's) all there.
bool EntriesHold(CheckSide& side, const HeldCheckFile& held, const CheckRecord& r) {
  const int16_t handle = held.handle;
  const uint32_t size = held.size;
  const std::string lost = "; a write under the lock on one side was not seen under the lock on "
                           "the other (an old size or old contents read).";
  if (size < kRecordSize || size % kRecordSize != 0) {
    Fault(side, side.file + " is " + std::to_string(size) + " bytes long, not a whole number of " +
                    "entries" + lost);
    return false;
  }
  const int32_t count = static_cast<int32_t>(size / kRecordSize) - 1;
  if (count != r.total || count > kMostEntries) {
    Fault(side, side.file + " holds " + std::to_string(count) + " entries where " +
                    std::to_string(r.total) + " updates were made" + lost);
    return false;
  }
  std::string bytes(size - kRecordSize, '\0');
  uint32_t position = 0;
  uint32_t got = 0;
  if (HandleSeek(handle, static_cast<int32_t>(kRecordSize), 0, position) != 0 ||
      (!bytes.empty() && HandleRead(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), got) != 0) ||
      got != bytes.size()) {
    Fault(side, "the entries of " + side.file + " cannot be read back" + lost);
    return false;
  }
  const int me = side.slot;
  std::array<int32_t, 2> seen {};
  int32_t mine = 0;  // this process's entries
  for (int32_t i = 0; i < count; ++i) {
    Entry e;
    const int who = !ParseEntry(bytes.substr(static_cast<std::size_t>(i) * kRecordSize, kRecordSize), e)
                        ? -1
                    : e.id == r.id[0] ? 0
                    : e.id == r.id[1] ? 1
                                      : -1;
    const bool ours = who == me && side.process != 0 && e.process == side.process;
    if (who < 0 || e.number != i + 1 || e.seq != seen[who] + 1 ||
        (ours && e.processSeq != mine + 1)) {
      Fault(side, "entry " + std::to_string(i + 1) + " of " + side.file +
                      " is not the update made there" + lost);
      return false;
    }
    ++seen[who];
    if (ours) ++mine;
  }
  if (side.process == 0) mine = seen[me];
  if (seen[0] != r.count[0] || seen[1] != r.count[1] || mine != side.made) {
    const std::string who = side.process == 0
                                ? std::string("this side")
                                : "this side's process " + std::to_string(side.process);
    Fault(side, who + " made " + std::to_string(side.made) + " updates and finds " +
                    std::to_string(mine) + " of them, the side's " + std::to_string(seen[me]) +
                    " of " + std::to_string(r.count[me]) + ", the other side's " +
                    std::to_string(seen[1 - me]) + " of " + std::to_string(r.count[1 - me]) + lost);
    return false;
  }
  return true;
}

// Appends this process's next entry where the file's size said it ends.
bool AppendEntry(CheckSide& side, const HeldCheckFile& held, int32_t seq, int32_t number) {
  uint32_t end = 0;
  const std::string text = EntryText(Entry{side.id, seq, number, side.process, side.made + 1});
  return HandleSeek(held.handle, static_cast<int32_t>(held.size), 0, end) == 0 &&
         HandleWrite(held.handle, text.data(), static_cast<uint32_t>(text.size())) == 0;
}

// One visit under the lock: opens, takes the size, reads the head, lets
// `change` look at it (and at the file) and change it, writes it back when
// `change` says so, closes. False (with the finding said) when the file
// cannot be opened, read or written.
enum class VisitOpen { kRetrying, kAtTicks };

template <typename Change>
bool Visit(CheckSide& side, Change change, VisitOpen how = VisitOpen::kRetrying) {
  int16_t handle = -1;
  const uint16_t result =
      how == VisitOpen::kAtTicks ? OpenAtTicks(side, handle) : OpenCheckFile(side, handle);
  if (result != 0) {
    SayOpenFailure(side, result, how == VisitOpen::kAtTicks ? kTickTriesMs : kRetrySeconds * 1000);
    return false;
  }
  HeldCheckFile held{handle, 0};
  CheckRecord record;
  bool fine = HandleSeek(handle, 0, 2, held.size) == 0 && ReadRecord(handle, record);
  if (!fine) {
    Say(side, side.file + " holds something else than this check's record.");
  } else if (change(record, held) && !WriteRecord(handle, record)) {
    Say(side, "Cannot write " + side.file + ".");
    fine = false;
  }
  HandleClose(handle);
  return fine;
}

// The result of a side that stops: a fault found on either side, or the
// check not made.
int Stopped(const CheckSide& side) {
  return side.faultFound || side.otherFault ? kSharingFails : kSharingNotChecked;
}

// A note in the check's directory: VSHARE.<tag><slot>.
std::string NoteName(const CheckSide& side, char tag, int slot) {
  std::string name = side.file;
  name.replace(name.size() - 3, 3, std::string(1, tag) + static_cast<char>('0' + slot));
  return name;
}

// Step 1: a place in the record; the first side waits for the second.
int Meet(CheckSide& side) {
  bool taken = false;
  if (!Visit(side, [&](CheckRecord& r, const HeldCheckFile&) {
        if (r.id[0] == 0) {
          r = CheckRecord{};
          r.id[0] = side.id;
          side.slot = 0;
          // Notes left by a check that did not finish.
          platform::DeleteFile(side.note);
          platform::DeleteFile(side.faultNote);
          for (const char tag : {'C', 'V', 'A'}) {
            for (const int slot : {0, 1}) platform::DeleteFile(NoteName(side, tag, slot));
          }
        } else if (r.id[1] == 0) {
          r.id[1] = side.id;
          side.slot = 1;
        } else {
          taken = true;
          return false;
        }
        return true;
      })) {
    return Stopped(side);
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
    bool stop = false;
    if (!Visit(side, [&](CheckRecord& r, const HeldCheckFile&) {
          stop = !HeadHolds(side, r);
          met = r.id[1] != 0;
          return side.faultFound;
        })) {
      return Stopped(side);
    }
    if (stop || OtherFaultNoted(side)) return kSharingFails;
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
  const uint16_t result = OpenCheckFile(side, handle);
  if (result != 0) {
    SayOpenFailure(side, result);
    return false;
  }
  CheckRecord record;
  bool fine = ReadRecord(handle, record);
  if (fine && HeadHolds(side, record)) {
    record.hold = kHoldNow;
    fine = WriteRecord(handle, record);
    const uint64_t until = platform::MonotonicMs() + side.options.holdMs;
    while (fine && !NoteIsThere(side) && !OtherFaultNoted(side) &&
           platform::MonotonicMs() < until) {
      platform::DelayMs(kProbePauseMs);
    }
    record.hold = kHoldOver;
    fine = fine && WriteRecord(handle, record);
  } else if (fine) {
    if (side.faultFound) WriteRecord(handle, record);
    fine = false;
  }
  HandleClose(handle);
  if (!fine && !side.faultFound && !side.otherFault) {
    Say(side, "Cannot read or write " + side.file + ".");
  }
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
      const bool holds = read && HeadHolds(side, record);
      if (read && side.faultFound) WriteRecord(handle, record);
      HandleClose(handle);
      if (!read) {
        Say(side, "Cannot read " + side.file + ".");
        return false;
      }
      if (!holds) return false;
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
    if (OtherFaultNoted(side)) return false;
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
  return Visit(side, [&](CheckRecord& r, const HeldCheckFile&) {
    HeadHolds(side, r);
    r.probe = finding;
    if (side.faultFound && r.fault == 0) r.fault = 1 + side.slot;
    return true;
  });
}

// Step 3, in one of the side's processes: its `share` of the side's
// updates, each after reading the head and every entry back: a count in
// the head, and an entry appended at the end.
bool MakeUpdates(CheckSide& side, int32_t share) {
  const int me = side.slot;
  for (int32_t i = 0; i < share; ++i) {
    if (OtherFaultNoted(side)) return false;
    bool stop = false;
    if (!Visit(side, [&](CheckRecord& r, const HeldCheckFile& held) {
          if (!HeadHolds(side, r) || !EntriesHold(side, held, r)) {
            if (side.faultFound && r.fault == 0) r.fault = 1 + me;
            stop = true;
            return side.faultFound;
          }
          // The head first and the entry last, just before the close, as
          // the door writes a new account: the other side's next holder
          // then finds the file grown by a write that came just before
          // the lock was let go.
          ++r.count[me];
          ++r.total;
          if (r.count[me] == side.options.updates) r.done[me] = kDoneUpdates;
          if (!WriteRecord(held.handle, r) || !AppendEntry(side, held, r.count[me], r.total)) {
            Say(side, "Cannot write " + side.file + ".");
            stop = true;
            return false;
          }
          ++side.made;
          return false;
        }, VisitOpen::kAtTicks)) {
      return false;
    }
    if (stop) return false;
    if (side.options.updatePauseMs != 0) platform::DelayMs(side.options.updatePauseMs);
  }
  return true;
}

// How one of the side's processes ends, from what it found.
int ProcessResult(const CheckSide& process, bool made) {
  if (process.faultFound) return process.faultNoteMine ? kProcessFault : kProcessFaultNoted;
  return made ? kProcessDone : kProcessStopped;
}

// Step 3: the side's updates, made by options.processes processes at once,
// each its share; what each says is said once all have ended. False when
// the updates were not all made (a fault is then in side's flags).
bool MakeSideUpdates(CheckSide& side) {
  const int32_t processes = std::max<int32_t>(1, side.options.processes);
  std::vector<platform::ToolCopy> copies;
  bool started = true;
  for (int32_t p = 1; p <= processes && started; ++p) {
    const int32_t share =
        side.options.updates / processes + (p <= side.options.updates % processes ? 1 : 0);
    platform::ToolCopy copy;
    started = platform::StartToolCopy(
        [&side, p, share](std::string& report) {
          CheckSide process = side;
          process.process = p;
          process.made = 0;
          process.report = &report;
          return ProcessResult(process, MakeUpdates(process, share));
        },
        copy);
    if (started) copies.push_back(copy);
  }
  bool made = started;
  for (platform::ToolCopy& copy : copies) {
    std::string report;
    const int result = platform::WaitForToolCopy(copy, report);
    for (std::size_t at = 0; at < report.size();) {
      const std::size_t end = report.find('\n', at);
      Say(side, report.substr(at, end - at));
      at = end == std::string::npos ? report.size() : end + 1;
    }
    if (result == kProcessFault) side.faultNoteMine = true;
    if (result == kProcessFault || result == kProcessFaultNoted) side.faultFound = true;
    if (result != kProcessDone) made = false;
  }
  if (!started) Say(side, "Cannot start the processes that make this side's updates.");
  // A fault note that none of this side's processes made is the other side's.
  if (!side.faultNoteMine && FileIsThere(side.faultNote)) side.otherFault = true;
  if (made) side.made = side.options.updates;
  return made && !side.faultFound && !side.otherFault;
}

// Waits for the other side's note `tag`, or for its fault note; false on
// a fault (or when the wait runs out, said).
bool WaitForNote(CheckSide& side, char tag) {
  const std::string note = NoteName(side, tag, 1 - side.slot);
  const uint64_t until = platform::MonotonicMs() + kFinishWaitMs;
  for (;;) {
    if (OtherFaultNoted(side)) return false;
    if (FileIsThere(note)) return true;
    if (platform::MonotonicMs() >= until) {
      Say(side, "The other side did not finish its updates within " +
                    std::to_string(kFinishWaitMs / 1000) + " seconds.");
      return false;
    }
    platform::DelayMs(kRetryMs);
  }
}

// Makes this side's note `tag`; one that is there already was made by
// another side in this side's place, a fault.
void MakeNote(CheckSide& side, char tag) {
  const std::string note = NoteName(side, tag, side.slot);
  const int16_t handle = HandleCreateNew(ToAsciiz(note).c_str());
  if (handle >= 0) {
    HandleClose(handle);
  } else {
    Fault(side, note + " is there already: another side has taken this side's place in " +
                    side.file + "; a write on one side was not seen on the other.");
  }
}

// Step 3's end: this side checks the whole file once more and says so in a
// note ("C"); once the other side's note is there, the head must show its
// check too (a side with an old copy of the file does not see it), which
// this side says in a second note ("V"). Neither side reports the sharing
// as holding before both have made both notes; a fault on either side
// (its note VSHARE.FLT) ends both. Names in the directory, unlike the
// file's contents, are seen across even where a cache keeps old contents.
int Finish(CheckSide& side) {
  const int me = side.slot;
  const int other = 1 - me;
  const int32_t all = side.options.updates;
  CheckRecord last;
  const auto check = [&](bool whole) {
    return Visit(side, [&](CheckRecord& r, const HeldCheckFile& held) {
      if (HeadHolds(side, r) && EntriesHold(side, held, r)) {
        if (r.count[me] != all || (!whole && r.done[other] != kDoneChecked)) {
          Fault(side, "the head of " + side.file + " counts " + std::to_string(r.count[me]) +
                          " of this side's " + std::to_string(all) + " updates" +
                          (whole ? "" : " and does not show the other side's check") +
                          "; a write on one side was not seen on the other.");
        } else if (whole) {
          r.done[me] = kDoneChecked;
        }
      }
      if (side.faultFound && r.fault == 0) r.fault = 1 + me;
      last = r;
      return whole || side.faultFound;
    });
  };
  const bool sound = !side.faultFound && !side.otherFault && check(true) && !side.faultFound &&
                     (MakeNote(side, 'C'), !side.faultFound) && WaitForNote(side, 'C') &&
                     check(false) && !side.faultFound && (MakeNote(side, 'V'), !side.faultFound) &&
                     WaitForNote(side, 'V');
  if (sound) {
    // Each side removes the other's notes; the second side, last to read
    // the file, removes it.
    platform::DeleteFile(NoteName(side, 'C', other));
    platform::DeleteFile(NoteName(side, 'V', other));
    if (me == 1) platform::DeleteFile(side.file);
    if (me == 0) {
      if (last.probe == kProbeRefused) {
        Say(side, "Locks reach across: the other side's opens were refused while this side held " +
                      side.file + ".");
      } else if (last.probe == kProbeOpenedWhileHeld || last.probe == kProbeNeverRefused) {
        Fault(side, "the other side opened " + side.file +
                        " while this side held it: the locks do not reach across.");
      }
    }
    if (!side.faultFound && last.count[0] == all && last.count[1] == all && last.total == 2 * all) {
      Say(side, "Writes under the lock are seen across: each side made " + std::to_string(all) +
                    " updates under the lock, each reading the other's back first, and none "
                    "was lost.");
    }
  }
  return Stopped(side) == kSharingFails ? kSharingFails : sound ? kSharingHolds : kSharingNotChecked;
}

// Leaving after a fault. A side whose processes have all stopped says so
// in its note VSHARE.A<n>; the side that made the fault note VSHARE.FLT
// waits for that note (for kFinishWaitMs at most) and then removes the
// check's files, so that no process of either side still uses them.
void LeaveAfterFault(CheckSide& side) {
  if (side.slot < 0) return;
  if (!side.faultNoteMine) {
    const int16_t note = HandleCreateNew(ToAsciiz(NoteName(side, 'A', side.slot)).c_str());
    if (note >= 0) HandleClose(note);
    return;
  }
  const std::string stopped = NoteName(side, 'A', 1 - side.slot);
  const uint64_t until = platform::MonotonicMs() + kFinishWaitMs;
  while (!FileIsThere(stopped) && platform::MonotonicMs() < until) platform::DelayMs(kRetryMs);
  platform::DeleteFile(side.file);
  platform::DeleteFile(side.note);
  for (const char tag : {'C', 'V', 'A'}) {
    for (const int slot : {0, 1}) platform::DeleteFile(NoteName(side, tag, slot));
  }
  platform::DeleteFile(side.faultNote);
}

}  // namespace

int RunSharingCheck(const SharingCheckOptions& options) {
  CheckSide side;
  side.options = options;
  side.file = FileIn(options.directory, kCheckFileName);
  side.note = FileIn(options.directory, kProbeNoteName);
  side.faultNote = FileIn(options.directory, kFaultNoteName);
  side.id = NewId();
  int result = Meet(side);
  if (result == kSharingHolds) {
    const bool probed = side.slot == 0 ? HoldForProbe(side) : Probe(side);
    const bool faulted = side.faultFound || side.otherFault;
    if (!probed && !faulted) return kSharingNotChecked;
    if (probed && !MakeSideUpdates(side) && !side.faultFound && !side.otherFault) {
      return kSharingNotChecked;
    }
    result = Finish(side);
  }
  if (side.otherFault && !side.faultFound) {
    Fault(side, "the other side found a fault in the sharing (see its report).");
  }
  if (result == kSharingFails) LeaveAfterFault(side);
  if (result == kSharingHolds) {
    Say(side, "The door's sharing holds between this side and the other.");
  } else if (result == kSharingFails) {
    Say(side, "The door's sharing does NOT hold here: do not run nodes on this set-up.");
  }
  return result;
}
