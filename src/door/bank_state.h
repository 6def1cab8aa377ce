// What the door holds for the whole call: the deposit ceiling and the
// caller's account as looked up at the start, its balance kept in step
// with the file by every accepted move.
#pragma once

#include <cstdint>

#include "accounts/account_record.h"

constexpr int32_t kDefaultMaxBalance = 60;

extern int32_t MaxBalance;             // minutes; the largest balance deposits may reach
extern AccountRecord CurrentAccount;   // Name is the caller's name once the lookup is done
