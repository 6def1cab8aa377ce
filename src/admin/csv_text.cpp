// The csv reader: one pass over the text, a field at a time.
#include "admin/csv_text.h"

// On failure `rows` still holds the rows finished before the bad one, so it is usable only after a
// true result. `error` is written only on failure.
bool ReadCsvRows(std::string_view text, std::vector<CsvRowRead>& rows, std::string& error) {
  rows.clear();
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  std::size_t at = 0;
  std::size_t line = 1;
  while (at < text.size()) {
    CsvRowRead row;
    row.line = line;
    for (;;) {
      std::string field;
      if (at < text.size() && text[at] == '"') {
        // Kept because `line` moves on inside a quoted field, and an unclosed quote is reported at
        // the line where it opened.
        const std::size_t opened = line;
        ++at;
        for (;;) {
          if (at >= text.size()) {
            error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return false;
          }
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          // Line ends inside quotes are counted too, otherwise later rows would report too low a
          // line.
          if (text[at] == '\n') ++line;
          field += text[at++];
        }
        if (at < text.size() && text[at] != ',' && text[at] != '\n' &&
            !(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      } else {
        while (at < text.size() && text[at] != ',' && text[at] != '\n') field += text[at++];
        // Only a CR right before the LF or the end of the text belongs to the line end; one
        // elsewhere stays in the field.
        if (!field.empty() && field.back() == '\r' && (at >= text.size() || text[at] == '\n')) {
          field.pop_back();
        }
      }
      row.fields.push_back(std::move(field));
      // A comma promises another field, even at the end of the text: "a," gives "a" and "".
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == '\r') ++at;
      if (at < text.size() && text[at] == '\n') ++at;
      ++line;
      break;
    }
    const bool empty = row.fields.size() == 1 && row.fields[0].empty();
    if (!empty) rows.push_back(std::move(row));
  }
  return true;
}
