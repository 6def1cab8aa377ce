// The switches the set-up check says the door takes, and the words it
// says the door ignores, for command lines a sysop gets wrong.
#include "door/check_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdlog/command_line.h"

namespace {

class CheckSwitchesTest : public ::testing::Test {
 protected:
  void TearDown() override { CommandLine.clear(); }
};

// "NAME" for a presence, "NAME=text" for a text, "NAME#number" for a
// number ("NAME#?" when its text is not a number).
std::string Shown(const TakenSwitch& taken) {
  const std::string name(taken.name);
  switch (taken.kind) {
    case SwitchKind::kPresence:
      return name;
    case SwitchKind::kText:
      return name + "=" + taken.text;
    case SwitchKind::kNumber:
      return name + "#" + (taken.numberValid ? std::to_string(taken.number) : "?");
  }
  return name;
}

TEST_F(CheckSwitchesTest, TakenAndIgnoredAsTheDoorsLookupsFindThem) {
  struct Case {
    std::string line;
    std::vector<std::string> taken;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {" /DAT=C:\\NODE1\\SFDOORS.DAT /LOG=C:\\DOOR\\VORTAN.LOG /M=120",
       {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/LOG=C:\\DOOR\\VORTAN.LOG", "/M#120"},
       {}},
      // An unquoted host path: the "/" after "=" ends the value at once.
      {" /LOG=/tmp/x.log", {"/LOG="}, {"/tmp", "/x.log"}},
      {" /LOG=\"/tmp/x.log\"", {"/LOG=/tmp/x.log"}, {}},
      {" /LOG=C:\\DOORS\\BANK-LOG.TXT", {"/LOG=C:\\DOORS\\BANK"}, {"-LOG.TXT"}},
      {" /LOG= \"/tmp/x y\" /NOLOG", {"/LOG=", "/NOLOG"}, {"\"/tmp/x y\""}},
      {" /M 100 /NOLOG", {"/NOLOG"}, {"/M", "100"}},
      {" /M=5 /M=7 /NOLOG", {"/M#5", "/NOLOG"}, {"/M=7"}},
      {" /M=1O0 /F=23", {"/M#?", "/F#23"}, {}},
      {" /X/DEBUG -nolog", {"/DEBUG", "/NOLOG"}, {"/X"}},
      {" /POS='a b' /L", {"/POS=a b", "/L"}, {}},
      {" /DEBG /LOG", {"/LOG="}, {"/DEBG"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandLine = c.line;
    const std::vector<TakenSwitch> taken = TakenSwitches();
    std::vector<std::string> shown;
    for (const TakenSwitch& one : taken) shown.push_back(Shown(one));
    EXPECT_EQ(shown, c.taken);
    EXPECT_EQ(IgnoredWords(taken), c.ignored);
  }
}

// What a switch covers is what was typed for it, quotes and all.
TEST_F(CheckSwitchesTest, ASwitchCoversItsNameAndItsValueAsTyped) {
  CommandLine = " /LOG='C:\\A B.LOG' /M:7";
  const std::vector<TakenSwitch> taken = TakenSwitches();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(CommandLine.substr(taken[0].first - 1, taken[0].last - taken[0].first + 1),
            "/LOG='C:\\A B.LOG'");
  EXPECT_EQ(CommandLine.substr(taken[1].first - 1, taken[1].last - taken[1].first + 1), "/M:7");
}

}  // namespace
