// Lookup and update of the account file.
#include "accounts/account_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "caller/caller_output.h"
#include "cmdlog/activity_log.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"
#include "util/strings.h"

namespace {

void AssignAccountFile(SharedRecordFile& f) {
  AssignRecordFile(f, kAccountFileName, kAccountRecordSize);
}

uint16_t OpenAccountFile(SharedRecordFile& f, uint8_t selector) {
  return OpenRetrying(selector, RetryBounded, [&] { return OpenRecordFile(f); });
}

// Records per read of a scan: as many whole records as fit in 64 KiB.
constexpr uint32_t kScanRecords = 65536 / kAccountRecordSize;

struct AccountScan {
  int64_t match = -1;     // the first record whose name matches; -1 for none
  int64_t freeSlot = -1;  // the first free slot before it; -1 for none
  uint32_t count = 0;     // the whole records in the file, where no match stopped the scan
  AccountBytes bytes{};   // the matching record's bytes
};

// Reads the whole records from the first to the end of the file in pieces
// of kScanRecords and compares each stored name in place with `name`, up
// to the first match. A free slot is never a match: " ?X" is a caller's
// name, and its minutes must not go into the free slot "?X", which the
// next new caller takes over. A fragment after the last whole record is
// never read as one.
AccountScan ScanAccounts(SharedRecordFile& f, std::string_view name) {
  AccountScan scan;
  const std::string key = NameKey(name);
  std::vector<uint8_t> block(std::size_t{kScanRecords} * kAccountRecordSize);
  SeekRecord(f, 0);
  for (uint32_t first = 0;;) {
    const uint32_t n = ReadRecordsUpTo(f, block.data(), kScanRecords);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* record = block.data() + std::size_t{i} * kAccountRecordSize;
      if (StoredFreeSlot(record)) {
        if (scan.freeSlot < 0) scan.freeSlot = first + i;
      } else if (StoredNameMatches(record, key)) {
        scan.match = first + i;
        std::copy_n(record, kAccountRecordSize, scan.bytes.begin());
        return scan;
      }
    }
    first += n;
    if (n < kScanRecords) {
      scan.count = first;
      return scan;
    }
  }
}

// The file did not exist at the open: made with create-new, so that a file
// another node made a moment ago is opened, never emptied. A file made here
// has its entry committed, so that it outlasts a power cut with what is
// written into it.
uint16_t CreateAccountFile(SharedRecordFile& f, bool& made) {
  LogLine(".   Creating a user file");
  f.handle = HandleCreateNew(ToAsciiz(f.name).c_str());
  if (f.handle != -1) {
    made = true;
    CommitRecordFileEntry(f);
    return 0;
  }
  if (LastDosError == platform::kFileExists) return OpenAccountFile(f, ShareReadWrite);
  // As every open there: the bank cannot be reached, nothing was changed.
  if (LastDosError == platform::kNetworkRequestUnsupported) return LastDosError;
  platform::RuntimeErrorExit(LastDosError, "CreateRecordFile " + f.name);
}

// The one update behind AdjustAccount (`asMove`: the caller's own move,
// with the blank lines and the checks against 0 and `ceiling`) and
// AdjustAccountQuietly.
uint16_t ApplyChange(int16_t change, std::string_view name, bool asMove, int32_t* storedBalance,
                     int32_t ceiling) {
  if (asMove) SendText("\r\n\r\n");
  AccountChange c;
  uint16_t rc = OpenAccountChange(c, !(asMove && change < 0));
  if (rc == platform::kFileNotFound) {
    // No file holds no minutes; nor is one made for a refusal.
    if (storedBalance != nullptr) *storedBalance = 0;
    return kStoredBalanceTooLow;
  }
  if (rc != 0) return rc;
  rc = PlanAccountChange(c, change, name, asMove, ceiling);
  if (rc == 0) WriteAccountChange(c);
  CloseAccountChange(c);
  if (storedBalance != nullptr && (rc == 0 || rc == kStoredBalanceTooLow ||
                                   rc == kStoredBalanceTooHigh)) {
    *storedBalance = c.storedBalance;
  }
  return rc;
}

}  // namespace

AccountRecord LookupAccount(std::string_view name) {
  SharedRecordFile f;
  AssignAccountFile(f);
  const uint16_t rc = OpenAccountFile(f, ShareReadDenyWrite);
  AccountScan scan;
  if (rc == 0) {
    scan = ScanAccounts(f, name);
    CloseRecordFile(f);
  }
  SendText("\r\n\r\n");
  if (scan.match >= 0) return DecodeAccountRecord(scan.bytes);
  return NewAccountRecord();
}

uint16_t OpenAccountChange(AccountChange& c, bool createMissing) {
  c = AccountChange{};
  AssignAccountFile(c.file);
  uint16_t rc = OpenAccountFile(c.file, ShareReadWrite);
  if (rc == platform::kFileNotFound && createMissing) rc = CreateAccountFile(c.file, c.made);
  return rc;
}

uint16_t PlanAccountChange(AccountChange& c, int16_t change, std::string_view name, bool checked,
                           int32_t ceiling) {
  const AccountScan scan = ScanAccounts(c.file, name);
  const bool found = scan.match >= 0;
  AccountRecord r = found ? DecodeAccountRecord(scan.bytes) : NewAccountRecord();
  c.storedBalance = r.Balance;
  const int64_t balance = int64_t{r.Balance} + change;
  const bool tooLow = checked && change < 0 && balance < 0;
  if (!tooLow && (balance < std::numeric_limits<int32_t>::min() ||
                  balance > std::numeric_limits<int32_t>::max())) {
    return platform::kRangeCheckError;
  }
  if (tooLow) return kStoredBalanceTooLow;
  if (checked && change > 0 && balance > ceiling) return kStoredBalanceTooHigh;
  r.Balance = static_cast<int32_t>(balance);
  if (found) {
    c.index = static_cast<uint32_t>(scan.match);
    c.before = scan.bytes;
    StampAccountRecord(r);
  } else {
    r.Name = CutText(name, kAccountNameMax);
    c.index = scan.freeSlot >= 0 ? static_cast<uint32_t>(scan.freeSlot) : scan.count;
    c.appended = scan.freeSlot < 0;
    if (!c.appended) ReadAccountAt(c.file, c.index, c.before);
  }
  c.after = EncodeAccountRecord(r);
  c.storedBalance = r.Balance;
  return 0;
}

void WriteAccountChange(AccountChange& c) {
  SeekRecord(c.file, c.index);
  WriteRecord(c.file, c.after.data());
  CloseRecordFileCommitted(c.file);
}

void CloseAccountChange(AccountChange& c) {
  if (c.file.handle != -1) CloseRecordFile(c.file);
}

bool ReadAccountAt(SharedRecordFile& f, uint32_t index, AccountBytes& bytes) {
  if (index >= RecordCount(f)) return false;
  SeekRecord(f, index);
  ReadRecord(f, bytes.data());
  return true;
}

void WriteAccountAt(SharedRecordFile& f, uint32_t index, const AccountBytes& bytes) {
  SeekRecord(f, index);
  WriteRecord(f, bytes.data());
  CommitRecordFile(f);
}

uint16_t AdjustAccount(int16_t change, std::string_view name, int32_t* storedBalance,
                       int32_t ceiling) {
  return ApplyChange(change, name, true, storedBalance, ceiling);
}

uint16_t AdjustAccountQuietly(int16_t change, std::string_view name) {
  return ApplyChange(change, name, false, nullptr, std::numeric_limits<int32_t>::max());
}

uint16_t AccountFileOpens() {
  SharedRecordFile f;
  AssignAccountFile(f);
  // A plain denial is not waited out: the update would meet it throughout.
  const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded,
                                   [&] { return OpenRecordFile(f); }, HeldByAnotherNode);
  if (rc == 0) CloseRecordFile(f);
  return rc;
}

bool AccountFileBusy(uint16_t result) {
  return result == platform::kCriticalGeneralFailure ||
         result == platform::kCriticalSharingViolation;
}
