// The rules for names and balances that the bank's changes keep.
#include "admin/bank_rules.h"

#include "platform/code_page.h"
#include "util/strings.h"

namespace {

// 00h as this host shows it: U+2400, the symbol for NUL (code page 437
// shows 00h as a blank, which would come back as 20h).
constexpr std::string_view kNulGlyph = "\xe2\x90\x80";

// The code page 437 bytes the UTF-8 text spells, kNulGlyph as 00h.
bool TextToCp437(std::string_view text, std::string& out) {
  out.clear();
  for (;;) {
    const std::size_t nul = text.find(kNulGlyph);
    std::string part;
    if (!platform::Utf8ToCp437(text.substr(0, nul), part)) return false;
    out += part;
    if (nul == std::string_view::npos) return true;
    out += '\0';
    text.remove_prefix(nul + kNulGlyph.size());
  }
}

bool ReadName(std::string_view text, bool mayBeEmpty, std::string& name, std::string& error) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (!TextToCp437(text, name)) {
    error = "the name " + quoted + " cannot be written in code page 437";
    return false;
  }
  const std::string trimmed = TrimChar('B', ' ', name);
  if (trimmed.empty() && !mayBeEmpty) {
    error = "the name " + quoted + " is empty";
  } else if (name.size() > kAccountNameMax) {
    error = "the name " + quoted + " is longer than 30 characters";
  } else if (NameMarksFreeSlot(name)) {
    error = "the name " + quoted + " begins with ?, the mark of a free slot";
  }
  return error.empty();
}

}  // namespace

bool NameFromText(std::string_view text, std::string& name, std::string& error) {
  return ReadName(text, false, name, error);
}

bool StoredNameFromText(std::string_view text, std::string& name, std::string& error) {
  return ReadName(text, true, name, error);
}

std::string ShownName(std::string_view name) {
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t nul = name.find('\0', at);
    shown += platform::Cp437ToUtf8(name.substr(at, nul - at));
    if (nul == std::string_view::npos) break;
    shown += kNulGlyph;
    at = nul + 1;
  }
  return shown;
}

std::string BalanceOutOfRange(std::string_view shownName, int64_t balance) {
  return "a balance of " + std::to_string(balance) + " minutes for \"" + std::string(shownName) +
         "\" is outside 0 to " + std::to_string(kBalanceMax);
}
