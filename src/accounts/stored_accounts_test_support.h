// Test support: account records with a fixed date and time, their bytes,
// and the records that the bytes of a VORTAN.DAT hold. Only tests and fuzz
// targets include this header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_record.h"

// A record with a fixed date and time: 3 July 2026 (a Friday), 09:05:30.25.
inline AccountRecord FixedTimeAccount(std::string_view name, int32_t balance) {
  AccountRecord r;
  r.Name = std::string(name);
  r.Month = 7;
  r.Day = 3;
  r.Year = 2026;
  r.DayOfWeek = 5;
  r.Hour = 9;
  r.Minute = 5;
  r.Second = 30;
  r.Hundredths = 25;
  r.Balance = balance;
  return r;
}

inline std::string RecordBytes(const AccountRecord& r) {
  const AccountBytes bytes = EncodeAccountRecord(r);
  return std::string(bytes.begin(), bytes.end());
}

// The whole records in `bytes`, the bytes of a VORTAN.DAT, in file order;
// a fragment at the end is left out.
inline std::vector<AccountRecord> WholeAccounts(std::string_view bytes) {
  std::vector<AccountRecord> records;
  for (std::size_t at = 0; at + kAccountRecordSize <= bytes.size(); at += kAccountRecordSize) {
    AccountBytes one{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kAccountRecordSize, one.begin());
    records.push_back(DecodeAccountRecord(one));
  }
  return records;
}
