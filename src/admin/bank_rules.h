// The names and balances the bank's changes take, as the sysop types them:
// names as the door stores them (code page 437, at most 30 characters, not
// marking a free slot) and balances within what the door handles, each
// refusal with its one-line reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/account_record.h"

// The name the user typed (UTF-8) as the door stores it (code page 437),
// the glyphs of 01h to 1Fh and 7Fh standing for those bytes and "\u2400"
// (the symbol for NUL) for 00h. False, with a one-line `error`, for a name
// that is not code page 437, is empty or all blanks, is longer than 30
// characters or marks a free slot ("?" first, see NameMarksFreeSlot).
bool NameFromText(std::string_view text, std::string& name, std::string& error);

// As NameFromText, but an empty or all-blank name is taken: the door
// stores one for a caller whose name is empty, so such a name may find an
// account, and comes back through export and import.
bool StoredNameFromText(std::string_view text, std::string& name, std::string& error);

// A stored name (code page 437) as this host shows it: UTF-8, each byte as
// its glyph, 00h as "\u2400", so that NameFromText gives the bytes back.
std::string ShownName(std::string_view name);

// The one-line reason a balance is refused, for `name` (UTF-8).
std::string BalanceOutOfRange(std::string_view shownName, int64_t balance);
