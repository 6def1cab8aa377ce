// The account record of VORTAN.DAT: 51 bytes, little-endian, no header in
// the file; record n starts at byte 51 * n.
//
//   offset size  field
//    0     1     Name length, 0..30
//    1    30     Name characters (bytes past the length carry no meaning)
//   31     2     Month        33  2  Day        35  2  Year (four digits)
//   37     2     DayOfWeek (0 = Sunday)
//   39     2     Hour         41  2  Minute     43  2  Second
//   45     2     Hundredths
//   47     4     Balance, signed minutes
//
// The date and time are those of the last change, local, as DOS gives them.
// A record whose name begins with "?" is a free slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kAccountRecordSize = 51;
constexpr std::size_t kAccountNameMax = 30;

// The largest balance the door handles: its minutes in seconds still fit
// the signed 32-bit count of seconds that the door keeps for the call and
// writes into line 16 of the board's door file.
constexpr int32_t kBalanceMax = 2147483647 / 60;

using AccountBytes = std::array<uint8_t, kAccountRecordSize>;

struct AccountRecord {
  std::string Name;         // at most 30 characters, as first stored
  uint16_t Month = 0;       // 1..12
  uint16_t Day = 0;         // 1..31
  uint16_t Year = 0;        // full year
  uint16_t DayOfWeek = 0;   // 0 = Sunday .. 6 = Saturday
  uint16_t Hour = 0;        // 0..23
  uint16_t Minute = 0;      // 0..59
  uint16_t Second = 0;      // 0..59
  uint16_t Hundredths = 0;  // 0..99
  int32_t Balance = 0;      // minutes on deposit
};

// The record's 51 bytes; the name is cut to 30 characters and the bytes
// past its length are zero.
AccountBytes EncodeAccountRecord(const AccountRecord& record);

// The record the bytes hold; a length byte above 30 counts as 30.
AccountRecord DecodeAccountRecord(const AccountBytes& bytes);

// Sets the date and time fields to the current local date and time.
void StampAccountRecord(AccountRecord& record);

// An empty name, a balance of 0, the current date and time.
AccountRecord NewAccountRecord();

// Names match when, trimmed of blanks at both ends and upper-cased (a to z
// only), they are equal byte for byte.
bool NamesMatch(std::string_view a, std::string_view b);

// A name as NamesMatch compares it: trimmed of blanks at both ends and
// upper-cased (a to z only). Made once for a scan of many records.
std::string NameKey(std::string_view name);

// True when the name stored in a record's bytes matches `key` (a NameKey)
// as NamesMatch would match them, compared in place without copies; a
// length byte above 30 counts as 30. Inline: scans call it for every record.
inline bool StoredNameMatches(const uint8_t* record, std::string_view key) {
  std::size_t length = record[0] > kAccountNameMax ? kAccountNameMax : record[0];
  const uint8_t* name = record + 1;
  while (length > 0 && name[0] == ' ') {
    ++name;
    --length;
  }
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length != key.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    uint8_t c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (c != static_cast<uint8_t>(key[i])) return false;
  }
  return true;
}

// True for a name that marks a free slot: its first character, as it
// stands (a blank before it is not trimmed), is "?". Such a name cannot
// hold an account.
bool NameMarksFreeSlot(std::string_view name);

// True when the record's bytes hold a free slot (see IsFreeSlot).
bool StoredFreeSlot(const uint8_t* record);

// True for a free slot: a record whose name marks one.
bool IsFreeSlot(const AccountRecord& record);

// Makes the account a free slot, as the door reuses them: the name marked
// with "?" in front (cut to 30 characters), the balance 0, the date and
// time of the change.
void FreeAccountSlot(AccountRecord& record);

// True for a balance the door handles: 0 to kBalanceMax.
bool BalanceInRange(int64_t balance);
