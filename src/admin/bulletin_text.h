// The bulletin of the biggest savers, as a board shows it to its callers:
// the ANSI form in code page 437 with colours, and the plain form in 7-bit
// ASCII. Each fits a caller's screen: at most 79 columns and 23 rows, the
// colour sequences aside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounts/account_record.h"

// How many savers a bulletin names unless told, and the most its 23 rows
// hold beside its title, rules, heading and summary.
constexpr int kBulletinTopDefault = 10;
constexpr int kBulletinTopMost = 18;

struct BulletinFacts {
  std::vector<AccountRecord> savers;  // the biggest savers, the biggest first
  std::size_t accounts = 0;           // every account of the bank (free slots left out)
  int64_t minutes = 0;                // every account's balance, summed
  std::string asOf;                   // when it was made: "2026-07-03 09:05"
};

// The `top` accounts with the biggest balances above 0, the biggest first
// (of equal balances the earlier record first), and the bank's totals;
// `asOf` is left for the caller.
BulletinFacts BiggestSavers(const std::vector<AccountRecord>& records, int top);

// The ANSI form: code page 437 bytes, colour sequences, lines ended by
// CR LF. Control bytes in a name are shown as "." so that no name can put
// a sequence of its own on a caller's screen.
std::string AnsiBulletin(const BulletinFacts& facts);

// The plain form: 7-bit ASCII, name bytes above 127 shown by a plain
// stand-in (an accented letter by its letter, anything else by "."),
// control bytes as "."; lines ended by `lineEnd`.
std::string AsciiBulletin(const BulletinFacts& facts, std::string_view lineEnd);
