// Checking an import file row by row before anything is changed.
#include "admin/import_rows.h"

#include <cctype>
#include <cstdio>
#include <limits>
#include <map>

#include "admin/account_forms.h"
#include "admin/admin_request.h"
#include "admin/bank_rules.h"
#include "admin/calendar_days.h"
#include "admin/csv_text.h"

namespace {

// "2026-07-03 09:05:30.25" (or with a "T" for the blank, or without the
// hundredths) into the record.
bool ReadStamp(const std::string& text, AccountRecord& r) {
  unsigned year, month, day, hour, minute, second, hundredths = 0;
  char separator = 0;
  int used = 0;
  // 22 characters are the 19 of the date and time plus a point and two digits; other lengths are
  // refused, so ".5" is no short form of ".50".
  const bool withHundredths = text.size() == 22;
  if (text.size() != 19 && !withHundredths) return false;
  // The %n is not counted among the 7 conversions. Requiring it to be 19 refuses fields written
  // short, such as "2026-7-03 09:05:30." which has the right length but stops at 18, and it fixes
  // where the fraction must begin.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u:%2u%n", &year, &month, &day, &separator,
                  &hour, &minute, &second, &used) != 7 ||
      used != 19 || (separator != ' ' && separator != 'T')) {
    return false;
  }
  if (withHundredths) {
    const char* rest = text.c_str() + 19;
    if (rest[0] != '.' || !std::isdigit(static_cast<unsigned char>(rest[1])) ||
        !std::isdigit(static_cast<unsigned char>(rest[2]))) {
      return false;
    }
    hundredths = static_cast<unsigned>((rest[1] - '0') * 10 + (rest[2] - '0'));
  }
  // The record is filled only after this last check, so a refused stamp leaves it untouched.
  if (!DosDateValid(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  r.Year = static_cast<uint16_t>(year);
  r.Month = static_cast<uint16_t>(month);
  r.Day = static_cast<uint16_t>(day);
  r.DayOfWeek = DayOfWeek(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  r.Hour = static_cast<uint16_t>(hour);
  r.Minute = static_cast<uint16_t>(minute);
  r.Second = static_cast<uint16_t>(second);
  r.Hundredths = static_cast<uint16_t>(hundredths);
  return true;
}

}  // namespace

// Stops at the first bad row. `rows` may then hold the rows before it, so a caller must not use
// them after false.
bool ReadImportRows(std::string_view text, std::vector<ImportRow>& rows, std::string& error) {
  rows.clear();
  std::vector<CsvRowRead> csv;
  if (!ReadCsvRows(text, csv, error)) return false;
  // The last character of the header constant is its line end, dropped so that messages stay on
  // one line.
  const std::string header(kCsvHeader.substr(0, kCsvHeader.size() - 1));
  if (csv.empty() || csv[0].fields != std::vector<std::string>{"name", "balance", "last_change"}) {
    error = "line 1: the header must be " + header;
    return false;
  }
  // Duplicates within the file must be caught here: the import plan looks names up only in the
  // bank as it was read, and would add both rows.
  std::map<std::string, std::size_t> lineOfName;
  for (std::size_t i = 1; i < csv.size(); ++i) {
    const CsvRowRead& row = csv[i];
    // The row's own line is used because skipped empty lines and quoted line ends make it differ
    // from the row's index.
    const std::string at = "line " + std::to_string(row.line) + ": ";
    if (row.fields.size() != 3) {
      error = at + std::to_string(row.fields.size()) + " fields, not the 3 of " + header;
      return false;
    }
    ImportRow account;
    account.line = row.line;
    AccountRecord& r = account.account;
    std::string why;
    if (!StoredNameFromText(row.fields[0], r.Name, why)) {
      error = at + why;
      return false;
    }
    int32_t balance = 0;
    // Any balance the door can store comes back, above kBalanceMax too
    // (a board whose /M is higher); check reports such a balance.
    if (!ParseMinutes(row.fields[1], balance) || balance < 0) {
      error = at + "the balance \"" + row.fields[1] + "\" is not a number of minutes from 0 to " +
              std::to_string(std::numeric_limits<int32_t>::max());
      return false;
    }
    r.Balance = balance;
    if (row.fields[2].empty()) {
      StampAccountRecord(r);
    } else if (!ReadStamp(row.fields[2], r)) {
      error = at + "the last change \"" + row.fields[2] +
              "\" is not a date and time such as 2026-07-03 09:05:30";
      return false;
    }
    const auto [earlier, added] = lineOfName.emplace(NameKey(r.Name), row.line);
    if (!added) {
      error = at + "\"" + row.fields[0] + "\" has the name of line " +
              std::to_string(earlier->second);
      return false;
    }
    rows.push_back(std::move(account));
  }
  return true;
}
