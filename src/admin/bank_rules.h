// The names and balances the bank's changes take, as the sysop types them:
// names as the door stores them (code page 437, at most 30 characters, not
// marking a free slot) and balances within what the door handles, each
// refusal with its one-line reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/account_record.h"

// The name the user typed (UTF-8) as the door stores it (code page 437).
// False, with a one-line `error`, for a name that is not code page 437, is
// empty or all blanks, is longer than 30 characters or marks a free slot
// ("?" first, see NameMarksFreeSlot).
bool NameFromText(std::string_view text, std::string& name, std::string& error);

// A stored name (code page 437) as this host shows it: UTF-8.
std::string ShownName(std::string_view name);

// The one-line reason a balance is refused, for `name` (UTF-8).
std::string BalanceOutOfRange(std::string_view shownName, int64_t balance);
