// Reading the csv form: rows of fields separated by commas, a field in
// double quotes when it holds a comma, a quote (doubled) or a line end.
// Lines end with LF or CR LF; a UTF-8 byte order mark at the start is
// skipped; a last line without its line end counts; empty lines are
// skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CsvRowRead {
  std::size_t line = 0;  // the line the row begins on, from 1
  std::vector<std::string> fields;
};

// False, with a one-line `error` naming the line, for a quote that is not
// closed or a closing quote followed by anything but a comma or a line end.
bool ReadCsvRows(std::string_view text, std::vector<CsvRowRead>& rows, std::string& error);
