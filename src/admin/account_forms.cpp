// The text, csv and json forms of an account.
#include "admin/account_forms.h"

#include <cstdio>

#include "admin/bank_rules.h"

namespace {

constexpr std::size_t kNameColumn = 30;
constexpr std::size_t kBalanceColumn = 10;

// shownWidth is the number of columns the text takes, not text.size(): a UTF-8 letter may be two
// bytes long but one column wide. A name of five characters with one such letter is six bytes long
// and still gets 25 blanks in a column of 30.
std::string Padded(std::string text, std::size_t width, std::size_t shownWidth) {
  if (shownWidth < width) text.append(width - shownWidth, ' ');
  return text;
}

// Text as wide as the column or wider comes back whole, which also keeps width - text.size() from
// wrapping below zero; "35791394" gets two blanks in a column of 10.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Quotes only where a comma, a quote or a line end would break up the row; a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed: a UTF-8 byte above 0x7F could then be negative and be taken for a
    // control character below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string ChangeStamp(const AccountRecord& record) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{record.Year},
                unsigned{record.Month}, unsigned{record.Day}, unsigned{record.Hour},
                unsigned{record.Minute}, unsigned{record.Second});
  return text;
}

std::string TextListHeader() {
  return Padded("NAME", kNameColumn, 4) + RightAligned("MINUTES", kBalanceColumn) +
         "  LAST CHANGE\n";
}

std::string TextListLine(const AccountRecord& record) {
  // Every character of code page 437 takes one column.
  return Padded(ShownName(record.Name), kNameColumn, record.Name.size()) +
         RightAligned(std::to_string(record.Balance), kBalanceColumn) + "  " +
         ChangeStamp(record) + "\n";
}

std::string CsvRow(const AccountRecord& record) {
  char hundredths[8];
  // The remainder keeps it to two digits, so that point, digits and NUL fit the buffer; 5 gives
  // ".05", not ".5".
  std::snprintf(hundredths, sizeof hundredths, ".%02u", unsigned{record.Hundredths} % 100);
  return CsvField(ShownName(record.Name)) + "," + std::to_string(record.Balance) + "," +
         ChangeStamp(record) + hundredths + "\n";
}

std::string JsonObject(const AccountRecord& record) {
  return "{\"name\":" + JsonString(ShownName(record.Name)) +
         ",\"balance\":" + std::to_string(record.Balance) + ",\"last_change\":\"" +
         ChangeStamp(record) + "\"}";
}

std::string ShowText(const AccountRecord& record, uint32_t index) {
  return "name:        " + ShownName(record.Name) + "\n" +
         "balance:     " + std::to_string(record.Balance) + " minutes\n" +
         "last change: " + ChangeStamp(record) + "\n" +
         "record:      " + std::to_string(index) + "\n";
}
