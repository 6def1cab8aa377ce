// One account as vortan-admin shows it: a line of the text listing, a row
// of the csv form (which export writes and import reads) and an object of
// the json form. Names are shown in UTF-8, dates in full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/account_record.h"

// The header row of the csv form, with its line end.
constexpr std::string_view kCsvHeader = "name,balance,last_change\n";

// The date and time of the last change: "2026-07-03 09:05:30".
std::string ChangeStamp(const AccountRecord& record);

// The text listing's header and one line, each with its line end: the name
// in a column of 30, the balance right-aligned, the last change.
std::string TextListHeader();
std::string TextListLine(const AccountRecord& record);

// One row of the csv form, with its line end; a name holding a comma, a
// quote or a line end is quoted, its quotes doubled. The last change
// carries its hundredths ("2026-07-03 09:05:30.25"), so that an import
// gives the record back byte for byte.
std::string CsvRow(const AccountRecord& record);

// One object of the json form: {"name":...,"balance":...,"last_change":...}.
std::string JsonObject(const AccountRecord& record);

// What show prints for the account at record `index`.
std::string ShowText(const AccountRecord& record, uint32_t index);
