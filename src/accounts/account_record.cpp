// The account record's bytes and its small rules.
#include "accounts/account_record.h"

#include <algorithm>

#include "platform/clock.h"
#include "util/strings.h"

namespace {

// Turns an account record into its 51 stored bytes and back, and holds the rules on names, free
// slots and balances. Encoding and decoding walk the same eight date and time fields in one order,
// so a record goes out and comes back with the same values. Making a new record and freeing a slot
// both go through the same stamp, which overwrites the date and time with the platform's current
// ones. No file is touched here.
constexpr std::size_t kMonthOffset = 31;
constexpr std::size_t kBalanceOffset = 47;

void PutWord(AccountBytes& bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const AccountBytes& bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The eight date and time words, in their file order from offset 31.
std::array<uint16_t*, 8> DateWords(AccountRecord& r) {
  // The order must stay equal to that in DateValues: encoding reads through that list and decoding
  // writes through this one.
  return {&r.Month, &r.Day, &r.Year, &r.DayOfWeek, &r.Hour, &r.Minute, &r.Second, &r.Hundredths};
}

std::array<uint16_t, 8> DateValues(const AccountRecord& r) {
  return {r.Month, r.Day, r.Year, r.DayOfWeek, r.Hour, r.Minute, r.Second, r.Hundredths};
}

}  // namespace

AccountBytes EncodeAccountRecord(const AccountRecord& record) {
  AccountBytes bytes{};
  const std::size_t length = std::min(record.Name.size(), kAccountNameMax);
  bytes[0] = static_cast<uint8_t>(length);
  std::copy_n(record.Name.begin(), length, bytes.begin() + 1);
  std::size_t offset = kMonthOffset;
  for (uint16_t word : DateValues(record)) {
    PutWord(bytes, offset, word);
    offset += 2;
  }
  // The unsigned copy keeps the two's complement bits: -5 is 0xFFFFFFFB, stored as the word
  // 0xFFFB, then 0xFFFF.
  const uint32_t balance = static_cast<uint32_t>(record.Balance);
  PutWord(bytes, kBalanceOffset, static_cast<uint16_t>(balance));
  PutWord(bytes, kBalanceOffset + 2, static_cast<uint16_t>(balance >> 16));
  return bytes;
}

AccountRecord DecodeAccountRecord(const AccountBytes& bytes) {
  AccountRecord record;
  // The length byte can claim up to 255, so the cap keeps the copy inside the name field.
  const std::size_t length = std::min<std::size_t>(bytes[0], kAccountNameMax);
  record.Name.assign(reinterpret_cast<const char*>(bytes.data() + 1), length);
  std::size_t offset = kMonthOffset;
  for (uint16_t* word : DateWords(record)) {
    *word = GetWord(bytes, offset);
    offset += 2;
  }
  const uint32_t balance =
      GetWord(bytes, kBalanceOffset) | (uint32_t{GetWord(bytes, kBalanceOffset + 2)} << 16);
  record.Balance = static_cast<int32_t>(balance);
  return record;
}

void StampAccountRecord(AccountRecord& record) {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  record.Month = date.month;
  record.Day = date.day;
  record.Year = date.year;
  record.DayOfWeek = date.dayOfWeek;
  record.Hour = time.hour;
  record.Minute = time.minute;
  record.Second = time.second;
  record.Hundredths = time.hundredths;
}

AccountRecord NewAccountRecord() {
  AccountRecord record;
  StampAccountRecord(record);
  return record;
}

bool NamesMatch(std::string_view a, std::string_view b) {
  return UpperText(TrimChar('B', ' ', a)) == UpperText(TrimChar('B', ' ', b));
}

std::string NameKey(std::string_view name) { return UpperText(TrimChar('B', ' ', name)); }

bool NameMarksFreeSlot(std::string_view name) { return !name.empty() && name.front() == '?'; }

// The length comes first because bytes past it mean nothing: a "?" left over under length 0 is no
// mark.
bool StoredFreeSlot(const uint8_t* record) { return record[0] > 0 && record[1] == '?'; }

bool IsFreeSlot(const AccountRecord& record) { return NameMarksFreeSlot(record.Name); }

void FreeAccountSlot(AccountRecord& record) {
  // A full 30-character name loses its last character to the mark.
  record.Name = CutText("?" + record.Name, kAccountNameMax);
  record.Balance = 0;
  StampAccountRecord(record);
}

// The 64-bit parameter lets a caller test a sum that would overflow 32 bits.
bool BalanceInRange(int64_t balance) { return balance >= 0 && balance <= kBalanceMax; }
