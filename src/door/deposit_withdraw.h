// Moving minutes between the call and the caller's account: menu choice 1
// (deposit) and 2 (withdrawal).
//
// Each flow works out a limit, shows it, asks for an amount with the limit
// as ENTER's answer, and moves an accepted amount above 0 all or nothing:
// the account file, line 16 of the board's door file and the time left of
// this call change together, or none of them does and the caller is told
// why. An amount of 0 or below changes nothing.
#pragma once

#include <cstdint>
#include <string_view>

// The most a single move may carry: the account's change is a signed
// 16-bit number of minutes.
constexpr int32_t kMoveMax = 32767;

// The deposit limit: MaxBalance - balance, at most minutes left - 5, never
// below 0 and never above kMoveMax.
int32_t DepositLimit(int32_t maxBalance, int32_t balance, uint16_t minutesLeft);

// Asks "<prompt><limit>) : " until the reply (blanks trimmed at both ends)
// is a number no greater than `limit`; ENTER gives the limit. The result
// may be 0 or negative.
int32_t AskAmount(std::string_view prompt, int32_t limit);

// Deposit: the limit is DepositLimit of the balance held for the call.
void DepositTime();

// Withdrawal, refused inside the hours window: the limit is the balance,
// lowered so that the time left does not reach past the board's next
// event, never below 0 and never above kMoveMax. An event file that cannot
// be read ends the program with the record library's report.
void WithdrawTime();
