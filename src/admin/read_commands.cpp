// list, show and export: the bank read under the door's lookup mode.
#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "admin/account_forms.h"
#include "admin/admin_commands.h"
#include "admin/admin_exit.h"
#include "admin/admin_session.h"
#include "admin/bank_rules.h"

namespace {

// The accounts (free slots left out) in the order asked for.
std::vector<const AccountRecord*> Ordered(const Bank& bank, ListSort sort) {
  // The pointers lead into bank.records, so the bank must outlive the list, and its records must
  // not be moved or removed meanwhile.
  std::vector<const AccountRecord*> accounts;
  for (const AccountRecord& r : bank.records) {
    if (!IsFreeSlot(r)) accounts.push_back(&r);
  }
  // Tuples compare field by field, from the year down to the hundredths, which gives the order of
  // time.
  const auto date = [](const AccountRecord* r) {
    return std::make_tuple(r->Year, r->Month, r->Day, r->Hour, r->Minute, r->Second,
                           r->Hundredths);
  };
  // The sorts are stable, so accounts that tie keep their file order. Balances run from the
  // largest down, dates from the oldest up.
  switch (sort) {
    case ListSort::kFileOrder:
      break;
    case ListSort::kName:
      std::stable_sort(accounts.begin(), accounts.end(), [](auto a, auto b) {
        return NameKey(a->Name) < NameKey(b->Name);
      });
      break;
    case ListSort::kBalance:
      std::stable_sort(accounts.begin(), accounts.end(),
                       [](auto a, auto b) { return a->Balance > b->Balance; });
      break;
    case ListSort::kDate:
      std::stable_sort(accounts.begin(), accounts.end(),
                       [&](auto a, auto b) { return date(a) < date(b); });
      break;
  }
  return accounts;
}

// The total is kept in 64 bits because the sum of many balances can grow far beyond a single one.
std::string TextList(const std::vector<const AccountRecord*>& accounts) {
  std::string out = TextListHeader();
  int64_t minutes = 0;
  for (const AccountRecord* r : accounts) {
    out += TextListLine(*r);
    minutes += r->Balance;
  }
  out += std::to_string(accounts.size()) + (accounts.size() == 1 ? " account, " : " accounts, ") +
         std::to_string(minutes) + " minutes in all\n";
  return out;
}

std::string CsvList(const std::vector<const AccountRecord*>& accounts) {
  std::string out(kCsvHeader);
  for (const AccountRecord* r : accounts) out += CsvRow(*r);
  return out;
}

// A comma follows each object but the last, as JSON allows no trailing one; an empty list is the
// single line [].
std::string JsonList(const std::vector<const AccountRecord*>& accounts) {
  if (accounts.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    out += "  " + JsonObject(*accounts[i]) + (i + 1 < accounts.size() ? ",\n" : "\n");
  }
  return out + "]\n";
}

}  // namespace

// When the bank cannot be read, ReadBankWhole leaves the exit code in code, and nothing is listed.
int RunList(const AdminRequest& request) {
  Bank bank;
  int code = kAdminDone;
  if (!ReadBankWhole(request, bank, code)) return code;
  const std::vector<const AccountRecord*> accounts = Ordered(bank, request.sort);
  switch (request.format) {
    case ListFormat::kText:
      Say(TextList(accounts));
      break;
    case ListFormat::kCsv:
      Say(CsvList(accounts));
      break;
    case ListFormat::kJson:
      Say(JsonList(accounts));
      break;
  }
  return kAdminDone;
}

int RunShow(const AdminRequest& request) {
  Bank bank;
  int code = kAdminDone;
  if (!ReadBankWhole(request, bank, code)) return code;
  std::string name;
  // The -1 stands until AccountNamed finds the name; the index is cast to an unsigned type only
  // after that call has succeeded.
  int64_t index = -1;
  if (!AccountNamed(bank, request.operands[0], name, index, code)) return code;
  Say(ShowText(bank.records[static_cast<std::size_t>(index)], static_cast<uint32_t>(index)));
  return kAdminDone;
}

// The result is the CSV list in file order whatever the request holds: its sort and format are not
// looked at.
int RunExport(const AdminRequest& request) {
  Bank bank;
  int code = kAdminDone;
  if (!ReadBankWhole(request, bank, code)) return code;
  Say(CsvList(Ordered(bank, ListSort::kFileOrder)));
  return kAdminDone;
}
