// What check looks for in VORTAN.DAT, one finding at a time:
//
// - a torn tail: bytes after the last whole record (an append cut short);
// - a record that is no account record: a name length above 30, or, for a
//   record that is not a free slot, a date or time out of range;
// - a name that an earlier record already matches as the door matches
//   names, so that the door's lookup never reaches it;
// - a negative balance, or one above what the door handles (kBalanceMax).
//
// A file holding a record of the second kind is not an account file: the
// changing commands refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/bank_file.h"

enum class FaultKind : uint8_t {
  kTornTail,
  kBadRecord,
  kDuplicateName,
  kNegativeBalance,
  kBalanceTooHigh,
};

struct BankFault {
  FaultKind kind = FaultKind::kTornTail;
  uint32_t record = 0;  // the record it is in (the torn tail: the record it would be)
  std::string text;     // one line, without its line end
};

// Every finding, in file order.
std::vector<BankFault> FindBankFaults(const Bank& bank);

// The first record that is no account record, or nullptr when there is
// none (`faults` as FindBankFaults gave them).
const BankFault* FirstBadRecord(const std::vector<BankFault>& faults);

// The first record of the bank that is no account record, as FindBankFaults
// tells it, looking at nothing else: false when every record is one.
bool FindBadRecord(const Bank& bank, BankFault& bad);
