/*
 * Feeds literal csv text to `ReadCsvRows` and compares fields, starting lines and error texts,
 * covering both the accepted forms and the two quote errors.
 */
#include "admin/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

TEST(CsvText, RowsWithQuotesLineEndsAndBlankLines) {
  std::vector<CsvRowRead> rows;
  std::string error;
  ASSERT_TRUE(ReadCsvRows("\xef\xbb\xbfname,balance\r\n\"Smith, J\"\"o\"\"\",5\n\n"
                          "\"two\nlines\",,\nlast,1",
                          rows, error))
      << error;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].fields, (Fields{"name", "balance"}));
  EXPECT_EQ(rows[1].fields, (Fields{"Smith, J\"o\"", "5"}));
  EXPECT_EQ(rows[2].fields, (Fields{"two\nlines", "", ""}));
  EXPECT_EQ(rows[2].line, 4u);
  EXPECT_EQ(rows[3].fields, (Fields{"last", "1"}));
  EXPECT_EQ(rows[3].line, 6u);
}

TEST(CsvText, BrokenQuotesNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"a\n\"open,1\n", "line 2: a quoted field is not closed"},
      {"a\n\"x\"y,1\n", "line 2: text after a closing quote"},
  };
  for (const Case& c : cases) {
    std::vector<CsvRowRead> rows;
    std::string error;
    EXPECT_FALSE(ReadCsvRows(c.text, rows, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
