// What the bank holds and takes: names as the door stores them (code page
// 437, at most 30 characters, none beginning with "?", the mark of a free
// slot) and balances within what the door handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/account_record.h"

// The largest balance the door handles: its minutes in seconds still fit
// the signed 32-bit count of seconds that the door keeps for the call and
// writes into line 16 of the board's door file.
constexpr int32_t kBalanceMax = 2147483647 / 60;

// The name the user typed (UTF-8) as the door stores it (code page 437).
// False, with a one-line `error`, for a name that is not code page 437, is
// empty or all blanks, is longer than 30 characters or begins with "?".
bool NameFromText(std::string_view text, std::string& name, std::string& error);

// A stored name (code page 437) as this host shows it: UTF-8.
std::string ShownName(std::string_view name);

// True for a balance the door handles: 0 to kBalanceMax.
bool BalanceInRange(int64_t balance);

// The one-line reason a balance is refused, for `name` (UTF-8).
std::string BalanceOutOfRange(std::string_view shownName, int64_t balance);

// True when the record is an account: not a free slot.
bool IsAccount(const AccountRecord& record);
