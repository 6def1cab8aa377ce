// VORTAN.DAT as the board's sysop would find it on disk: 51-byte records,
// little-endian, no header. Tests write records to start from and read the
// file back to check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

constexpr std::size_t kAccountRecordSize = 51;

// One record as these tests decode it, on their own and not with the door's code.
struct AccountFileRecord {
  std::string name;       // up to 30 characters
  uint16_t month = 1;     // 1..12
  uint16_t day = 1;       // 1..31
  uint16_t year = 2024;   // four digits
  uint16_t dayOfWeek = 0; // 0 = Sunday
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredths = 0;
  int32_t balance = 0;    // minutes on deposit
};

// One record's 51 bytes.
std::string AccountFileBytes(const AccountFileRecord& account);

// The whole records of `bytes`, in file order (a trailing fragment is not
// a record).
std::vector<AccountFileRecord> ParseAccounts(const std::string& bytes);

}  // namespace e2e
