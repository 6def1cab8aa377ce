// Opening, reading and changing VORTAN.DAT through one handle.
#include "admin/bank_file.h"

#include <algorithm>

#include "accounts/account_file.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace {

// The records are read straight into the array of their bytes.
static_assert(sizeof(AccountBytes) == kAccountRecordSize);

// Records per read: as many whole records as fit in 64 KiB.
constexpr uint32_t kReadRecords = 65536 / kAccountRecordSize;

uint16_t OpenRecords(Bank& bank, BankAccess access) {
  const uint8_t selector = access == BankAccess::kReading ? ShareReadDenyWrite : ShareReadWrite;
  return OpenRetrying(selector, RetryBounded, [&] { return OpenRecordFile(bank.file); },
                      HeldByAnotherNode);
}

uint16_t CreateRecords(Bank& bank) {
  if (!NameFitsAsciiz(bank.file.name)) return platform::kPathNotFound;
  const uint16_t rc = platform::CreateNewSharedFile(bank.file.name, bank.file.handle);
  if (rc == platform::kFileExists) return OpenRecords(bank, BankAccess::kChanging);
  return rc;
}

void ReadWhole(Bank& bank) {
  SharedRecordFile& f = bank.file;
  uint32_t size = 0;
  const uint16_t rc = HandleSeek(f.handle, 0, 2, size);
  if (rc != 0) platform::RuntimeErrorExit(rc, "ReadWhole " + f.name);
  bank.size = size;
  bank.tailBytes = size % kAccountRecordSize;
  const uint32_t count = size / kAccountRecordSize;
  bank.bytes.resize(count);
  bank.records.clear();
  SeekRecord(f, 0);
  for (uint32_t first = 0; first < count;) {
    const uint32_t n = std::min(kReadRecords, count - first);
    ReadRecords(f, bank.bytes[first].data(), n);
    first += n;
  }
  for (const AccountBytes& bytes : bank.bytes) bank.records.push_back(DecodeAccountRecord(bytes));
}

}  // namespace

std::string BankFileName(std::string_view dir) {
  if (dir.empty() || dir == ".") return std::string(kAccountFileName);
  std::string name(dir);
  // The separator the directory is written with: "/" for a host path.
  const bool hostStyle = name.find('/') != std::string::npos && name.find('\\') == std::string::npos;
  if (!name.empty() && name.back() != '\\' && name.back() != '/' && name.back() != ':') {
    name += hostStyle ? '/' : '\\';
  }
  name += kAccountFileName;
  return name;
}

uint16_t OpenBank(std::string_view dir, BankAccess access, bool create, Bank& bank) {
  bank = Bank{};
  AssignRecordFile(bank.file, BankFileName(dir), kAccountRecordSize);
  uint16_t rc = OpenRecords(bank, access);
  if (rc == platform::kFileNotFound && create && access == BankAccess::kChanging) {
    rc = CreateRecords(bank);
  }
  if (rc != 0) return rc;
  ReadWhole(bank);
  return 0;
}

void WriteBankSpan(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                   uint32_t end) {
  if (first >= end) return;
  std::vector<uint8_t> span;
  span.reserve(std::size_t{end - first} * kAccountRecordSize);
  bank.bytes.resize(std::max<std::size_t>(bank.bytes.size(), records.size()));
  for (uint32_t k = first; k < end; ++k) {
    const AccountBytes encoded = EncodeAccountRecord(records[k]);
    const bool untouched = k < bank.records.size() && EncodeAccountRecord(bank.records[k]) == encoded;
    if (!untouched) bank.bytes[k] = encoded;
    span.insert(span.end(), bank.bytes[k].begin(), bank.bytes[k].end());
  }
  SeekRecord(bank.file, first);
  WriteRecords(bank.file, span.data(), end - first);
  bank.records = records;
  const uint32_t size = std::max<uint32_t>(bank.size, end * kAccountRecordSize);
  bank.size = size;
  bank.tailBytes = size - static_cast<uint32_t>(records.size()) * kAccountRecordSize;
}

void CutBankTail(Bank& bank) {
  SeekRecord(bank.file, static_cast<uint32_t>(bank.bytes.size()));
  CutRecordFile(bank.file);
  bank.size -= bank.tailBytes;
  bank.tailBytes = 0;
}

void CloseBank(Bank& bank) { CloseRecordFile(bank.file); }
