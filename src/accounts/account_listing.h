// The sysop's listing of every account, one line a record, with a
// "More?" question after the first 21 lines and after every 20 more.
// A trailing fragment shorter than a record is not listed.
#pragma once

#include <string>

#include "accounts/account_record.h"

// The listing line of one record, with its CR LF: the name filled with
// dots to 30 characters, the balance right-aligned in 3 columns (wider
// balances whole), "minutes - Last updated ", mm/dd/yy and " at hh:mm".
// The year shows its last two digits.
std::string AccountLine(const AccountRecord& record);

// Shows every whole record of the account file in file order. The file is
// held read deny-write for the whole listing; while other nodes keep it
// busy the open is tried again every 500 ms for as long as it takes. A
// file that is missing, cannot be opened for another reason (a directory,
// no access) or holds no whole record gives "There are no users to
// list...". A read or close that fails once the file is open ends the
// program with the run-time error exit; WaitKey may end it at the
// questions.
void ListAccounts();
