/*
 * Checks how the words of a vortan-admin command line become an AdminRequest, and how the text of
 * a minutes operand becomes a number. The first test passes one request through a series of
 * accepted lines, so it also shows that a parse leaves nothing behind from the one before. The
 * other two run tables of cases, each with fresh results: refused lines with their exact messages,
 * then number texts at and beyond the edges of the range. The paths are only text here; no bank is
 * made or opened.
 */
#include "admin/admin_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AdminRequest, CommandsOperandsAndOptionsAnywhere) {
  AdminRequest r;
  std::string error;
  // ASSERT, not EXPECT: after a refused parse the field checks below would say nothing useful.
  // Options stand on both sides of the command, with the value as the next word or after "=".
  ASSERT_TRUE(ParseAdminRequest({"--bank", "C:\\DOOR", "list", "--sort=balance", "--format",
                                 "json", "--log=C:\\DOOR\\VORTAN.LOG"},
                                r, error))
      << error;
  EXPECT_EQ(r.command, AdminCommand::kList);
  EXPECT_EQ(r.bank, "C:\\DOOR");
  EXPECT_EQ(r.log, "C:\\DOOR\\VORTAN.LOG");
  EXPECT_EQ(r.sort, ListSort::kBalance);
  EXPECT_EQ(r.format, ListFormat::kJson);

  // "-5" starts with a dash but has to arrive as an operand, since add takes negative minutes.
  ASSERT_TRUE(ParseAdminRequest({"add", "JOHN SMITH", "-5"}, r, error)) << error;
  EXPECT_EQ(r.command, AdminCommand::kAdd);
  EXPECT_EQ(r.operands, (std::vector<std::string>{"JOHN SMITH", "-5"}));
  // The first parse set C:\DOOR in this same request, so "." proves that each parse starts again
  // from the defaults.
  EXPECT_EQ(r.bank, ".");

  // After "--" a word is an operand even if it starts with dashes, and the "--" itself is dropped.
  ASSERT_TRUE(ParseAdminRequest({"show", "--", "--odd name"}, r, error)) << error;
  EXPECT_EQ(r.operands, std::vector<std::string>{"--odd name"});

  ASSERT_TRUE(ParseAdminRequest({"purge", "--dry-run", "--unused-days", "365"}, r, error));
  EXPECT_EQ(r.unusedDays, 365);
  EXPECT_TRUE(r.dryRun);

  ASSERT_TRUE(ParseAdminRequest({"check-sharing", "/srv/shared", "--meet-seconds=60"}, r, error))
      << error;
  EXPECT_EQ(r.command, AdminCommand::kCheckSharing);
  EXPECT_EQ(r.operands, std::vector<std::string>{"/srv/shared"});
  EXPECT_EQ(r.meetSeconds, 60u);

  ASSERT_TRUE(ParseAdminRequest({"--bank", "C:\\DOOR", "check-sharing"}, r, error)) << error;
  EXPECT_EQ(r.command, AdminCommand::kCheckSharing);
  EXPECT_TRUE(r.operands.empty());
  // The parse before left 60 here. 0 can stand for "not given" because a given value must be from
  // 1 to 3600.
  EXPECT_EQ(r.meetSeconds, 0u) << "not given";

  // With --help the missing NAME and MINUTES are no error, while "set ANN" alone is refused in the
  // table below.
  ASSERT_TRUE(ParseAdminRequest({"set", "--help"}, r, error));
  EXPECT_TRUE(r.help);
  EXPECT_EQ(r.command, AdminCommand::kSet);
}

TEST(AdminRequest, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "no command given (try --help)"},
      {{"lsit"}, "unknown command \"lsit\" (try --help)"},
      {{"list", "--colour"}, "unknown option --colour"},
      {{"list", "--sort", "size"}, "--sort takes name, balance or date, not \"size\""},
      {{"list", "--format=xml"}, "--format takes text, csv or json, not \"xml\""},
      {{"list", "--sort"}, "--sort needs a value"},
      {{"list", "--repair"}, "list does not take --repair"},
      {{"export", "--replace"}, "export does not take --replace"},
      {{"list", "extra"}, "list takes no operands, not also \"extra\""},
      {{"show"}, "show needs NAME"},
      {{"set", "ANN"}, "set needs NAME MINUTES"},
      {{"rename", "A", "B", "C"}, "rename takes OLD NEW, not also \"C\""},
      {{"purge"}, "purge needs --unused-days N"},
      {{"purge", "--unused-days", "0"},
       "--unused-days takes a number of days from 1 to 36500, not \"0\""},
      {{"purge", "--unused-days", "x"},
       "--unused-days takes a number of days from 1 to 36500, not \"x\""},
      {{"check", "--repair=yes"}, "--repair takes no value"},
      {{"--bank=", "list"}, "--bank needs a directory"},
      {{"help", "frobnicate"}, "no command \"frobnicate\" (try --help)"},
      {{"check-sharing", "A", "B"}, "check-sharing takes [DIR], not also \"B\""},
      {{"check-sharing", ""}, "check-sharing needs a directory"},
      {{"check-sharing", "--meet-seconds", "0"},
       "--meet-seconds takes a number of seconds from 1 to 3600, not \"0\""},
      {{"check-sharing", "--meet-seconds=3601"},
       "--meet-seconds takes a number of seconds from 1 to 3600, not \"3601\""},
      {{"check-sharing", "--meet-seconds", "1m"},
       "--meet-seconds takes a number of seconds from 1 to 3600, not \"1m\""},
      {{"check-sharing", "--meet-seconds"}, "--meet-seconds needs a value"},
      {{"check-sharing", "--repair"}, "check-sharing does not take --repair"},
      {{"check", "--meet-seconds", "60"}, "check does not take --meet-seconds"},
      // Only whole names: no prefix stands for an option, not even one alone.
      {{"--ban", "C:\\DOOR", "list"}, "unknown option --ban"},
      {{"list", "--so=name"}, "unknown option --so"},
      {{"purge", "--unused-days", "9", "--dry"}, "unknown option --dry"},
      {{"list", "-x"}, "unknown option -x"},
      {{"-h=yes"}, "-h takes no value"},
      {{"list", "--log"}, "--log needs a value"},
  };
  // Request and error are made anew for each case, so a message left by an earlier case cannot
  // satisfy a later one.
  for (const Case& c : cases) {
    AdminRequest r;
    std::string error;
    EXPECT_FALSE(ParseAdminRequest(c.args, r, error)) << c.error;
    // The whole text is compared: rewording a message in the parser means changing its row here
    // too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(AdminRequest, MinutesAreWholeDecimalNumbersOf32Bits) {
  struct Case {
    std::string text;
    bool ok;
    int32_t value;
  };
  // The lowest value is written as a subtraction because the literal 2147483648 does not fit a
  // 32-bit int. In rows that are refused the 0 is only a filler.
  const Case cases[] = {
      {"0", true, 0},          {"+5", true, 5},
      {"-5", true, -5},        {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},          {"+", false, 0},
      {" 5", false, 0},        {"5 ", false, 0},
      {"$10", false, 0},       {"1e3", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ParseMinutes(c.text, value), c.ok) << c.text;
    // Only an accepted text has its number compared; what a refused one leaves in `value` is not
    // tested.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
