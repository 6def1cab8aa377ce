// Lookup and update of the account file.
#include "accounts/account_file.h"

#include <cstdint>
#include <limits>
#include <string>

#include "caller/caller_output.h"
#include "cmdlog/activity_log.h"
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"
#include "platform/program_exit.h"
#include "util/strings.h"

namespace {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kFileExists = 80;

void AssignAccountFile(SharedRecordFile& f) {
  AssignRecordFile(f, kAccountFileName, kAccountRecordSize);
}

uint16_t OpenAccountFile(SharedRecordFile& f, uint8_t selector) {
  return OpenRetrying(selector, RetryBounded, [&] { return OpenRecordFile(f); });
}

AccountRecord ReadAccount(SharedRecordFile& f) {
  AccountBytes bytes{};
  ReadRecord(f, bytes.data());
  return DecodeAccountRecord(bytes);
}

void WriteAccount(SharedRecordFile& f, uint32_t index, const AccountRecord& record) {
  const AccountBytes bytes = EncodeAccountRecord(record);
  SeekRecord(f, index);
  WriteRecord(f, bytes.data());
}

// The file did not exist at the open: made with create-new, so that a file
// another node made a moment ago is opened, never emptied.
uint16_t CreateAccountFile(SharedRecordFile& f) {
  LogLine(".   Creating a user file");
  f.handle = HandleCreateNew(ToAsciiz(f.name).c_str());
  if (f.handle != -1) return 0;
  if (LastDosError == kFileExists) return OpenAccountFile(f, ShareReadWrite);
  platform::RuntimeErrorExit(LastDosError, "CreateRecordFile " + f.name);
}

uint16_t ApplyChange(int16_t change, std::string_view name, bool showBlankLines) {
  SharedRecordFile f;
  AssignAccountFile(f);
  uint16_t rc = OpenAccountFile(f, ShareReadWrite);
  if (showBlankLines) SendText("\r\n\r\n");
  if (rc == kFileNotFound) rc = CreateAccountFile(f);
  if (rc != 0) return rc;

  const uint32_t count = RecordCount(f);
  int64_t freeSlot = -1;
  SeekRecord(f, 0);
  for (uint32_t k = 0; k < count; ++k) {
    AccountRecord r = ReadAccount(f);
    if (NamesMatch(r.Name, name)) {
      const int64_t balance = int64_t{r.Balance} + change;
      if (balance < std::numeric_limits<int32_t>::min() ||
          balance > std::numeric_limits<int32_t>::max()) {
        CloseRecordFile(f);
        return kBalanceOutOfRange;
      }
      r.Balance = static_cast<int32_t>(balance);
      StampAccountRecord(r);
      WriteAccount(f, k, r);
      CloseRecordFile(f);
      return 0;
    }
    if (freeSlot < 0 && IsFreeSlot(r)) freeSlot = k;
  }

  AccountRecord fresh = NewAccountRecord();
  fresh.Name = CutText(name, kAccountNameMax);
  fresh.Balance = change;
  WriteAccount(f, freeSlot >= 0 ? static_cast<uint32_t>(freeSlot) : count, fresh);
  CloseRecordFile(f);
  return 0;
}

}  // namespace

AccountRecord LookupAccount(std::string_view name) {
  SharedRecordFile f;
  AssignAccountFile(f);
  const uint16_t rc = OpenAccountFile(f, ShareReadDenyWrite);
  SendText("\r\n\r\n");
  if (rc != 0) return NewAccountRecord();

  const uint32_t count = RecordCount(f);
  SeekRecord(f, 0);
  for (uint32_t k = 0; k < count; ++k) {
    AccountRecord r = ReadAccount(f);
    if (NamesMatch(r.Name, name)) {
      CloseRecordFile(f);
      return r;
    }
  }
  CloseRecordFile(f);
  return NewAccountRecord();
}

uint16_t AdjustAccount(int16_t change, std::string_view name) {
  return ApplyChange(change, name, true);
}

uint16_t AdjustAccountQuietly(int16_t change, std::string_view name) {
  return ApplyChange(change, name, false);
}

bool AccountFileBusy(uint16_t result) { return result == 162 || result == 163; }
