// The accounts of an import file in the csv form (account_forms.h): the
// header "name,balance,last_change", then one row an account. The last
// change may be left empty (the time of the import is taken).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_record.h"

struct ImportRow {
  std::size_t line = 0;   // where it stands in the file: its line, from 1 (a backup's record, from 0)
  AccountRecord account;  // the name in code page 437, the balance and the last change
};

// The rows of `text`. False, with a one-line `error` naming the line, for a
// file that is not csv, lacks the header, or holds a row with a name that
// cannot be an account's (not code page 437, too long, "?" first; an empty
// name is one, as the door stores it), a balance below 0 or beyond the
// signed 32-bit range, a date that is no date, or a name that an earlier
// row already has (as the door matches names).
bool ReadImportRows(std::string_view text, std::vector<ImportRow>& rows, std::string& error);
