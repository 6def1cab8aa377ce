/*
 * Checks the switch lookups against tables of command lines and expected answers. Rows are
 * assigned straight to the global CommandLine, without the start-up step, and since each lookup
 * searches the text afresh, no row affects the next. FindSwitch gives a 1-based position;
 * SwitchText and SwitchValue step over the name and one separator from there and let ValueTextAt
 * collect the value. The tables follow that path from finding a switch to reading its text or
 * number.
 */
#include "cmdlog/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct PresenceRow {
  std::string line;
  std::string name;
  bool present;
};

// A rejected occurrence does not end the search: in "/LOG=X /L" the first "/L" is followed by "O",
// so the one at the end counts. "/NOLOG" does not hold "/LOG", because the slash is part of what
// is searched for.
TEST(SwitchPresent, FollowsTheTerminatorRule) {
  const std::vector<PresenceRow> rows = {
      {"/debug", "/DEBUG", true},
      {"/DEBUG", "/DEBUG", true},
      {"-Debug", "/DEBUG", true},
      {"-DEBUG", "/debug", true},
      {" /DEBUG /L", "/DEBUG", true},
      {"/DEBUG-X", "/DEBUG", true},
      {"/DEBUG/X", "/DEBUG", true},
      {"/X/DEBUG", "/DEBUG", true},    // nothing is asked of the character before
      {"/DEBUGX", "/DEBUG", false},
      {"/LOG=X", "/L", false},
      {"/L=5", "/L", false},
      {"/LOG=X /L", "/L", true},
      {"/L:5", "/L", false},
      {"//L", "/L", true},             // overlapping occurrences are found
      {"/M=5", "/M", false},
      {"", "/DEBUG", false},
      {"/NOLOG", "/nolog", true},
      {"/NOLOG", "/LOG", false},
      {"/debug", "/DEBUG", true},
      {"x", "", false},
  };
  for (const PresenceRow& row : rows) {
    CommandLine = row.line;
    EXPECT_EQ(SwitchPresent(row.name), row.present) << "'" << row.line << "' " << row.name;
  }
}

TEST(FindSwitch, GivesTheFirstQualifyingPosition) {
  struct Row {
    std::string line;
    std::string name;
    bool wantsValue;
    // Counted from 1, which leaves 0 free to mean not found.
    std::size_t position;
  };
  const std::vector<Row> rows = {
      {" /M=5 /M=7", "/M", true, 2},
      {" /MX /M=7", "/M", true, 6},
      {" /M /M=7", "/M", false, 2},
      {" /M /M=7", "/M", true, 5},
      {"/POS=3", "/P", true, 0},
      {"/POS=3", "/POS", true, 1},
      {"a/M", "/M", true, 2},          // ends the line: found for a value too
      {"/M-", "/M", false, 1},
      {"/M-", "/M", true, 0},
      {"/X/X/X=1", "/X/X", true, 3},  // the next search overlaps the rejected one
  };
  for (const Row& row : rows) {
    CommandLine = row.line;
    EXPECT_EQ(FindSwitch(row.name, row.wantsValue), row.position)
        << "'" << row.line << "' " << row.name << (row.wantsValue ? " value" : " presence");
  }
}

// A result of 0 can mean a real zero, an absent switch or a malformed number. Decimal values past
// 2147483647 fail, while hex digits fill 32 bits, so $FFFFFFFF reads as -1. Quotes keep the "-" of
// '-5' from ending the value before it starts.
TEST(SwitchValue, FollowsTheNumberRule) {
  struct Row {
    std::string line;
    int32_t value;
  };
  const std::vector<Row> rows = {
      {"/M=100", 100},
      {"/M:100", 100},
      {"/m=100", 100},
      {"/M 100", 0},
      {"/M100", 0},
      {"/M=", 0},
      {"/M=1O0", 0},
      {"/X=1", 0},
      {"", 0},
      {"/M=-5", 0},          // a value that begins with "-" is empty
      {"/M='-5'", -5},
      {"/M=+5", 5},
      {"/M=$1F", 31},
      {"/M=$1f", 31},
      {"/M=' 7 '", 7},
      {"/M=5 /M=7", 5},
      {"/M=2147483647", 2147483647},
      {"/M=2147483648", 0},
      {"/M=$FFFFFFFF", -1},
      {"/M=$100000000", 0},
      {"/M='7 x'", 0},
      {"/M=$", 0},
      {"/M", 0},
  };
  for (const Row& row : rows) {
    CommandLine = row.line;
    EXPECT_EQ(SwitchValue("/M"), row.value) << "'" << row.line << "'";
  }
}

TEST(SwitchText, QuotesCaseAndTerminators) {
  struct Row {
    std::string line;
    std::string name;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"/LOG=C:\\DOORS\\BANK-LOG.TXT", "/LOG", "C:\\DOORS\\BANK"},
      {"/LOG=\"C:\\DOORS\\BANK-LOG.TXT\"", "/LOG", "C:\\DOORS\\BANK-LOG.TXT"},
      {"/log=c:\\x.log", "/LOG", "c:\\x.log"},
      {"/POS='a b'", "/POS", "a b"},
      {"/POS='a b' /X", "/POS", "a b"},
      {"/POS=\"a' b", "/POS", "a"},             // both quotes share one state
      {"/POS='unclosed -x /y", "/POS", "unclosed -x /y"},
      {"/POS=ab/cd", "/POS", "ab"},
      {"/POS=a:b=c", "/POS", "a:b=c"},
      {"/POS= x", "/POS", ""},
      {"/POS=/x", "/POS", ""},
      {"/POS=''", "/POS", ""},
      {"/POS", "/POS", ""},
      {"/NOLOG /LOG=X", "/LOG", "X"},
      {"/cmdline=BANK.CMD /DEBUG", "/CMDLINE", "BANK.CMD"},
  };
  for (const Row& row : rows) {
    CommandLine = row.line;
    EXPECT_EQ(SwitchText(row.name), row.text) << "'" << row.line << "' " << row.name;
  }
}

TEST(ValueTextAt, StaysInsideTheCommandLine) {
  CommandLine = "ab'c";
  EXPECT_EQ(ValueTextAt(0), "");
  EXPECT_EQ(ValueTextAt(1), "abc");
  // Starting on the quote opens quoting and drops the character, so only "c" remains.
  EXPECT_EQ(ValueTextAt(3), "c");
  EXPECT_EQ(ValueTextAt(4), "c");
  EXPECT_EQ(ValueTextAt(5), "");
  EXPECT_EQ(ValueTextAt(1000), "");
  CommandLine = std::string(255, 'v');
  EXPECT_EQ(ValueTextAt(1).size(), 255u);
  // The explicit length keeps the text after the zero byte, which is neither a quote nor a
  // terminator and so stays in the value.
  CommandLine = std::string("/P=a\0b c", 8);
  EXPECT_EQ(SwitchText("/P"), std::string("a\0b", 3));
}

}  // namespace
