/*
 * Defines the two globals from which DepositTime works out its limit.
 */
#include "door/bank_state.h"

int32_t MaxBalance = kDefaultMaxBalance;
AccountRecord CurrentAccount;
