// The rules for names and balances that the bank's changes keep.
#include "admin/bank_rules.h"

#include "platform/code_page.h"
#include "util/strings.h"

bool NameFromText(std::string_view text, std::string& name, std::string& error) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (!platform::Utf8ToCp437(text, name)) {
    error = "the name " + quoted + " cannot be written in code page 437";
    return false;
  }
  const std::string trimmed = TrimChar('B', ' ', name);
  if (trimmed.empty()) {
    error = "the name " + quoted + " is empty";
  } else if (name.size() > kAccountNameMax) {
    error = "the name " + quoted + " is longer than 30 characters";
  } else if (NameMarksFreeSlot(name)) {
    error = "the name " + quoted + " begins with ?, the mark of a free slot";
  }
  return error.empty();
}

std::string ShownName(std::string_view name) { return platform::Cp437ToUtf8(name); }

std::string BalanceOutOfRange(std::string_view shownName, int64_t balance) {
  return "a balance of " + std::to_string(balance) + " minutes for \"" + std::string(shownName) +
         "\" is outside 0 to " + std::to_string(kBalanceMax);
}
