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

// Holds the bank open through one handle and keeps the Bank in memory in step with the file.
// Opening reads the stored bytes and decodes them into records, so both lists run in parallel. A
// change arrives as a full list of records and a span [first, end): SpanBytes makes the bytes to
// store, they are written in place or go into a replacement file, and TakeSpan then brings the
// memory up to date. Failures of the open, replace, commit and last close come back as DOS codes,
// while failed reads in ReadBytes go to RuntimeErrorExit.
uint16_t OpenRecords(Bank& bank, BankAccess access) {
  const uint8_t selector = access == BankAccess::kReading ? ShareReadDenyWrite : ShareReadWrite;
  return OpenRetrying(selector, RetryBounded, [&] { return OpenRecordFile(bank.file); },
                      HeldByAnotherNode);
}

uint16_t CreateRecords(Bank& bank) {
  if (!NameFitsAsciiz(bank.file.name)) return platform::kPathNotFound;
  const uint16_t rc = platform::CreateNewSharedFile(bank.file.name, bank.file.handle);
  // Another node made the file between the failed open and this call. It is opened as an existing
  // one, and `created` stays false, so CommitBank leaves the directory entry alone.
  if (rc == platform::kFileExists) return OpenRecords(bank, BankAccess::kChanging);
  bank.created = rc == 0;
  return rc;
}

// Removes what a change of this user's that was cut short left in the
// working directory beside the bank: its new file, never renamed onto the
// name, and the directory. True when there was such a file.
bool ClearCutChange(const std::string& fileName) {
  std::string hostPath;
  if (platform::ResolveName(fileName, hostPath) != 0) return false;
  const std::size_t dot = hostPath.rfind('.');
  const std::size_t slash = hostPath.rfind('/');
  // A dot before the last slash belongs to a directory, not to the file name: "/a.b/BANK" keeps
  // its whole path as stem, while "/a/VORTAN.DAT" gives "/a/VORTAN".
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? hostPath
                               : hostPath.substr(0, dot);
  const std::string work = stem + "." + std::string(kBankWorkingExtension);
  const std::string leaf = work.substr(work.rfind('/') + 1);
  const bool there = platform::FindWorkFile(work, leaf) == platform::WorkFileState::kThere;
  if (there) platform::RemoveWorkFile(work, leaf);
  // Runs even when no work file was found, so an empty directory left alone goes too. The file has
  // to go first for the directory to be empty.
  platform::RemoveEmptyWorkDirectory(work);
  return there;
}

// The bytes of the file with [first, end) of `records` written at record
// `first`: a record the change left alone keeps its stored bytes.
std::vector<uint8_t> SpanBytes(const Bank& bank, const std::vector<AccountRecord>& records,
                               uint32_t first, uint32_t end) {
  std::vector<uint8_t> span;
  span.reserve(std::size_t{end - first} * kAccountRecordSize);
  for (uint32_t k = first; k < end; ++k) {
    const AccountBytes encoded = EncodeAccountRecord(records[k]);
    // The two records are compared as encoded, not against the stored bytes, so stored bytes that
    // decoding and encoding would not reproduce survive in a record the change left alone.
    const bool untouched =
        k < bank.records.size() && EncodeAccountRecord(bank.records[k]) == encoded;
    const AccountBytes& bytes = untouched ? bank.bytes[k] : encoded;
    span.insert(span.end(), bytes.begin(), bytes.end());
  }
  return span;
}

// The bank now holds `records`, the span [first, end) written as SpanBytes
// gave it.
void TakeSpan(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
              uint32_t end, const std::vector<uint8_t>& span) {
  // The list grows for appended records and never shrinks. Just the span is copied in, so every
  // record past the old count has to lie within it.
  bank.bytes.resize(std::max<std::size_t>(bank.bytes.size(), records.size()));
  for (uint32_t k = first; k < end; ++k) {
    std::copy_n(span.begin() + std::ptrdiff_t{k - first} * kAccountRecordSize, kAccountRecordSize,
                bank.bytes[k].begin());
  }
  bank.records = records;
  const uint32_t size = std::max<uint32_t>(bank.size, end * kAccountRecordSize);
  bank.size = size;
  // With 2 whole records and 5 tail bytes, changing record 1 keeps the size and leaves 5 here;
  // appending a third record makes the size 3 records and leaves 0.
  bank.tailBytes = size - static_cast<uint32_t>(records.size()) * kAccountRecordSize;
  if (bank.tailBytes == 0) bank.tail.clear();
}

// The whole records' bytes in one read, and the torn tail after them: the
// hold lasts no longer than the reads.
void ReadBytes(Bank& bank) {
  SharedRecordFile& f = bank.file;
  uint32_t size = 0;
  const uint16_t rc = HandleSeek(f.handle, 0, 2, size);
  if (rc != 0) platform::RuntimeErrorExit(rc, "ReadWhole " + f.name);
  bank.size = size;
  bank.tailBytes = size % kAccountRecordSize;
  const uint32_t count = size / kAccountRecordSize;
  bank.bytes.resize(count);
  SeekRecord(f, 0);
  // The count is tested because bytes[0] does not exist in an empty bank. The read ends where the
  // tail begins, so the tail is read below without another seek.
  if (count > 0) ReadRecords(f, bank.bytes[0].data(), count);
  bank.tail.assign(bank.tailBytes, '\0');
  if (bank.tailBytes != 0) {
    uint32_t got = 0;
    if (HandleRead(f.handle, bank.tail.data(), bank.tailBytes, got) != 0 || got != bank.tailBytes) {
      platform::RuntimeErrorExit(platform::kDiskReadError, "ReadWhole " + f.name);
    }
  }
}

void DecodeRecords(Bank& bank) {
  bank.records.clear();
  bank.records.reserve(bank.bytes.size());
  for (const AccountBytes& bytes : bank.bytes) bank.records.push_back(DecodeAccountRecord(bytes));
}

}  // namespace

std::string BankFileName(std::string_view dir) {
  if (dir.empty() || dir == ".") return std::string(kAccountFileName);
  std::string name(dir);
  // The separator the directory is written with: "/" for a host path.
  const bool hostStyle = name.find('/') != std::string::npos && name.find('\\') == std::string::npos;
  // "C:" gets no separator, which would turn the drive's current directory into its root. "BANK"
  // becomes "BANK\VORTAN.DAT" and "/srv/bank" becomes "/srv/bank/VORTAN.DAT".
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
  ReadBytes(bank);
  DecodeRecords(bank);
  bank.clearedCutChange = ClearCutChange(bank.file.name);
  return 0;
}

uint16_t ReadBank(std::string_view dir, Bank& bank) {
  bank = Bank{};
  AssignRecordFile(bank.file, BankFileName(dir), kAccountRecordSize);
  if (uint16_t rc = OpenRecords(bank, BankAccess::kReading)) return rc;
  ReadBytes(bank);
  // Has to come before CloseBank: the leftover may be removed while the hold keeps other changes
  // out.
  bank.clearedCutChange = ClearCutChange(bank.file.name);
  CloseBank(bank);
  DecodeRecords(bank);
  return 0;
}

void WriteBankSpan(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                   uint32_t end) {
  // An empty span writes nothing; past this point end - first cannot wrap around.
  if (first >= end) return;
  const std::vector<uint8_t> span = SpanBytes(bank, records, first, end);
  SeekRecord(bank.file, first);
  WriteRecords(bank.file, span.data(), end - first);
  TakeSpan(bank, records, first, end, span);
}

uint16_t ReplaceBank(Bank& bank, const std::vector<AccountRecord>& records, uint32_t first,
                     uint32_t end, bool& replaced) {
  replaced = false;
  const std::vector<uint8_t> span = SpanBytes(bank, records, first, end);
  std::string content;
  content.reserve(std::max<std::size_t>(bank.size, std::size_t{end} * kAccountRecordSize));
  // The new content is the stored records before the span, the span, then the stored records after
  // it. `first` may be at most the stored count, or bytes[k] would run past the end.
  for (uint32_t k = 0; k < first; ++k) {
    content.append(reinterpret_cast<const char*>(bank.bytes[k].data()), kAccountRecordSize);
  }
  content.append(span.begin(), span.end());
  for (uint32_t k = end; k < bank.bytes.size(); ++k) {
    content.append(reinterpret_cast<const char*>(bank.bytes[k].data()), kAccountRecordSize);
  }
  if (end <= bank.bytes.size()) content += bank.tail;  // else written over
  const uint16_t rc = platform::ReplaceHeldFile(bank.file.handle, kBankWorkingExtension, content,
                                                replaced);
  // Decided by `replaced` and not by rc, because a failed directory commit reports an error
  // although the new file already has the name.
  if (replaced) TakeSpan(bank, records, first, end, span);
  return rc;
}

uint16_t ReplaceBankWith(Bank& bank, std::string_view content, bool& replaced) {
  replaced = false;
  const uint16_t rc = platform::ReplaceHeldFile(bank.file.handle, kBankWorkingExtension, content,
                                                replaced);
  if (replaced) {
    // BankOfBytes gives a bank with no file, so the open file and `created` are kept aside and put
    // back.
    SharedRecordFile file = bank.file;
    const bool created = bank.created;
    bank = BankOfBytes(content);
    bank.file = file;
    bank.created = created;
  }
  return rc;
}

Bank BankOfBytes(std::string_view bytes) {
  Bank bank;
  bank.size = static_cast<uint32_t>(bytes.size());
  bank.tailBytes = bank.size % kAccountRecordSize;
  const uint32_t count = bank.size / kAccountRecordSize;
  bank.bytes.resize(count);
  bank.records.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    std::copy_n(bytes.begin() + std::ptrdiff_t{k} * kAccountRecordSize, kAccountRecordSize,
                bank.bytes[k].begin());
    bank.records.push_back(DecodeAccountRecord(bank.bytes[k]));
  }
  bank.tail.assign(bytes.substr(std::size_t{count} * kAccountRecordSize));
  return bank;
}

std::string WholeRecordBytes(const Bank& bank) {
  std::string bytes;
  bytes.reserve(bank.bytes.size() * kAccountRecordSize);
  for (const AccountBytes& record : bank.bytes) {
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  return bytes;
}

uint16_t CommitBank(Bank& bank) {
  uint16_t rc = platform::CommitFile(bank.file.handle);
  // Skipped when the data commit failed, so rc keeps the first error.
  if (rc == 0 && bank.created) rc = platform::CommitDirectoryEntry(bank.file.handle);
  return rc;
}

void CutBankTail(Bank& bank) {
  SeekRecord(bank.file, static_cast<uint32_t>(bank.bytes.size()));
  CutRecordFile(bank.file);
  bank.size -= bank.tailBytes;
  bank.tailBytes = 0;
}

void CloseBank(Bank& bank) { CloseRecordFile(bank.file); }

uint16_t CloseBankAfterChange(Bank& bank) {
  const uint16_t rc = HandleClose(bank.file.handle);
  // Cleared even when the close failed, so the old handle number is not used again.
  bank.file.handle = -1;
  return rc;
}
