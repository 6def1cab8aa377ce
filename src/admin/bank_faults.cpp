// The checks of VORTAN.DAT's records.
#include "admin/bank_faults.h"

#include <map>

#include "admin/bank_rules.h"

namespace {

// Checks a decoded bank record by record and words each finding as one line. BadRecordReason
// judges a single record; FindBankFaults runs it over the whole bank and adds the checks on names,
// balances and the torn tail, while FindBadRecord stops at the first bad record. FirstBadRecord
// picks that same record out of a finished list.
std::string RecordLabel(uint32_t index, const AccountRecord& record) {
  return "record " + std::to_string(index) + " (\"" + ShownName(record.Name) + "\")";
}

// The reason the record is no account record, or "" when it is one.
std::string BadRecordReason(const AccountBytes& bytes, const AccountRecord& r) {
  // The length byte is tested before the free slot test, so even a free slot with an impossible
  // length is bad.
  if (bytes[0] > kAccountNameMax) {
    return "a name length of " + std::to_string(bytes[0]) + " (at most 30)";
  }
  if (IsFreeSlot(r)) return "";
  struct Field {
    const char* name;
    unsigned value, low, high;
  };
  const Field fields[] = {
      {"month", r.Month, 1, 12},      {"day", r.Day, 1, 31},
      {"year", r.Year, 1980, 2107},   {"day of the week", r.DayOfWeek, 0, 6},
      {"hour", r.Hour, 0, 23},        {"minute", r.Minute, 0, 59},
      {"second", r.Second, 0, 59},    {"hundredths", r.Hundredths, 0, 99},
  };
  // Both bounds are inclusive and the first field outside them is the one named: month 13 gives "a
  // month of 13 (1 to 12)".
  for (const Field& f : fields) {
    if (f.value < f.low || f.value > f.high) {
      return std::string("a ") + f.name + " of " + std::to_string(f.value) + " (" +
             std::to_string(f.low) + " to " + std::to_string(f.high) + ")";
    }
  }
  return "";
}

}  // namespace

std::vector<BankFault> FindBankFaults(const Bank& bank) {
  std::vector<BankFault> faults;
  std::map<std::string, uint32_t> firstOfName;
  for (uint32_t k = 0; k < bank.records.size(); ++k) {
    const AccountRecord& r = bank.records[k];
    const std::string label = RecordLabel(k, r);
    const std::string bad = BadRecordReason(bank.bytes[k], r);
    if (!bad.empty()) {
      faults.push_back({FaultKind::kBadRecord, k, label + " is no account record: " + bad});
      // A bad record's name is not entered in firstOfName, so it cannot make a later record a
      // duplicate.
      continue;
    }
    if (IsFreeSlot(r)) continue;
    // emplace leaves an existing entry alone: with one name in records 2, 5 and 7, both 5 and 7
    // are reported against 2.
    const auto [first, added] = firstOfName.emplace(NameKey(r.Name), k);
    if (!added) {
      faults.push_back({FaultKind::kDuplicateName, k,
                        label + " has the name of record " + std::to_string(first->second) +
                            ": the door never reaches it"});
    }
    // A duplicate gets its balance checked as well, so one record can give two findings.
    if (r.Balance < 0) {
      faults.push_back({FaultKind::kNegativeBalance, k,
                        label + " has a negative balance of " + std::to_string(r.Balance)});
    } else if (r.Balance > kBalanceMax) {
      faults.push_back({FaultKind::kBalanceTooHigh, k,
                        label + " has " + std::to_string(r.Balance) +
                            " minutes, more than the door handles (" +
                            std::to_string(kBalanceMax) + ")"});
    }
  }
  if (bank.tailBytes != 0) {
    const uint32_t next = static_cast<uint32_t>(bank.records.size());
    faults.push_back({FaultKind::kTornTail, next,
                      "a torn tail: " + std::to_string(bank.tailBytes) +
                          " bytes after the last whole record (" + std::to_string(next) +
                          " whole records)"});
  }
  return faults;
}

bool FindBadRecord(const Bank& bank, BankFault& bad) {
  for (uint32_t k = 0; k < bank.records.size(); ++k) {
    const std::string reason = BadRecordReason(bank.bytes[k], bank.records[k]);
    if (reason.empty()) continue;
    bad = {FaultKind::kBadRecord, k,
           RecordLabel(k, bank.records[k]) + " is no account record: " + reason};
    return true;
  }
  return false;
}

// The pointer leads into `faults`, so the list has to outlive its use.
const BankFault* FirstBadRecord(const std::vector<BankFault>& faults) {
  for (const BankFault& fault : faults) {
    if (fault.kind == FaultKind::kBadRecord) return &fault;
  }
  return nullptr;
}
