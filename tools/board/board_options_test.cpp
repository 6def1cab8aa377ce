// vortan-board's command line: what each command takes, and the message for
// what it does not.
#include "board/board_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

// ParseBoardOptions on the words after the program's name.
bool Parse(const std::vector<std::string>& words, BoardOptions& options, std::string& error) {
  // The program's name fills argv[0], since ParseBoardOptions looks for the command in argv[1].
  std::vector<std::string> texts = {"vortan-board"};
  texts.insert(texts.end(), words.begin(), words.end());
  // These pointers lead into `texts`, so they are taken only once it is complete: adding a word
  // later could move the strings.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  // A null ends the array as it does for main; the count passed on leaves it out.
  argv.push_back(nullptr);
  return ParseBoardOptions(static_cast<int>(texts.size()), argv.data(), options, error);
}

// The message must match to the letter, as it is all the user gets to see. Many of the numbers lie
// just outside their range: 0 and 256 nodes, 1441 minutes, port 65536.
TEST(BoardOptionsTest, RefusesWhatMakesNoSenseWithItsReason) {
  // The first row has no words, so argc is 1. In `call B --nodes` the value is missing too, yet
  // the message is that call does not take the option: the name is judged before the value.
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{}, "no command given (see vortan-board --help)"},
      {{"dance", "B"}, "unknown command dance (see vortan-board --help)"},
      {{"init"}, "init needs the board directory"},
      {{"call", "B", "C"}, "one board directory only: C"},
      {{"call", "B", "--name"}, "--name needs a value"},
      {{"call", "B", "--colour", "red"}, "unknown option --colour (see vortan-board --help)"},
      {{"call", "-x", "B"}, "unknown option -x (see vortan-board --help)"},
      {{"init", "B", "--port", "23"}, "init takes no --port (see vortan-board --help)"},
      {{"serve", "B", "--port", "23", "--name", "ANN"},
       "serve takes no --name (see vortan-board --help)"},
      {{"call", "B", "--nodes", "2"}, "call takes no --nodes (see vortan-board --help)"},
      {{"init", "B", "--nodes", "0"}, "--nodes takes 1 to 255"},
      {{"init", "B", "--nodes", "256"}, "--nodes takes 1 to 255"},
      {{"init", "B", "--event", "25:00"},
       "--event takes HH:MM[:SS][,DAY][,done], not \"25:00\""},
      {{"call", "B", "--level", "2147483648"}, "--level takes a whole number"},
      {{"call", "B", "--level", "12a"}, "--level takes a whole number"},
      {{"call", "B", "--level", "-"}, "--level takes a whole number"},
      {{"call", "B", "--minutes", "1441"}, "--minutes takes 0 to 1440"},
      {{"call", "B", "--node", "0"}, "--node takes 1 to 255"},
      {{"call", "B", "--node", "256"}, "--node takes 1 to 255"},
      {{"call", "B", "--line", "modem"}, "--line takes local, pty or socket"},
      {{"serve", "B"}, "serve needs --port N"},
      {{"serve", "B", "--port", "65536"}, "--port takes 0 to 65535"},
      {{"serve", "B", "--port", "0", "--name-seconds", "0"}, "--name-seconds takes 1 to 3600"},
      {{"call", "B", "--name-seconds", "5"}, "call takes no --name-seconds (see vortan-board --help)"},
      {{"serve", "B", "--port"}, "--port needs a value"},
      {{"call", "B", "--nodes"}, "call takes no --nodes (see vortan-board --help)"},
      {{"call", "B", "-x=1"}, "unknown option -x=1 (see vortan-board --help)"},
      {{"init", "--", "B"}, "unknown option -- (see vortan-board --help)"},
      // Only whole names: no prefix stands for an option.
      {{"call", "B", "--nod", "2"}, "unknown option --nod (see vortan-board --help)"},
      {{"call", "B", "--li=pty"}, "unknown option --li (see vortan-board --help)"},
      {{"init", "B", "--node", "2"}, "init takes no --node (see vortan-board --help)"},
  };
  for (const Case& c : cases) {
    BoardOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.words, options, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// The last list has a bad level before its -h. It would be refused for "x" if the words were
// checked in order, without a search for help first.
TEST(BoardOptionsTest, HelpAnywhereWins) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"},
        {"call", "B", "--level", "x", "-h"}}) {
    BoardOptions options;
    std::string error;
    EXPECT_TRUE(Parse(words, options, error)) << words.back();
    // The command stays kHelp even where "call" came first, because help returns before the
    // command is looked at.
    EXPECT_EQ(options.command, Command::kHelp);
  }
}

TEST(BoardOptionsTest, InitTakesTheLayout) {
  BoardOptions options;
  std::string error;
  // Values are given in both forms, after "=" and as the next word, and --event comes twice to
  // show that events add up.
  ASSERT_TRUE(Parse({"init", "BBS", "--nodes=3", "--event", "23:00", "--event=01:30:15,sun,done",
                     "--switches", "/M=120 /F=23 /T=2"},
                    options, error))
      << error;
  EXPECT_EQ(options.command, Command::kInit);
  EXPECT_EQ(options.root, "BBS");
  EXPECT_EQ(options.layout.nodes, 3);
  ASSERT_EQ(options.layout.events.size(), 2u);
  // 01:30:15 is 3600 + 1800 + 15 = 5415 seconds. Index 1 also shows that events keep the order in
  // which they were given.
  EXPECT_EQ(options.layout.events[1].seconds, 3600 + 30 * 60 + 15);
  EXPECT_EQ(options.layout.doorSwitches, "/M=120 /F=23 /T=2");
  // The text went to the layout alone; this field is for the switches of call and serve.
  EXPECT_EQ(options.switches, "");
  // The same object is parsed into again, now with the highest node number allowed.
  ASSERT_TRUE(Parse({"init", "BBS", "--nodes", "255"}, options, error)) << error;
  EXPECT_EQ(options.layout.nodes, 255);
}

TEST(BoardOptionsTest, CallAndServeTakeTheCaller) {
  // A port of -1 stands for none given. nameSeconds has a default here so that only the row that
  // sets it has to name it.
  struct Case {
    std::vector<std::string> words;
    Command command;
    int level;
    int minutes;
    int port;
    int nameSeconds = 60;
  } cases[] = {
      {{"call", "B"}, Command::kCall, 999, 60, -1},
      {{"call", "B", "--level", "-2147483647", "--minutes", "0"},
       Command::kCall, -2147483647, 0, -1},
      {{"call", "B", "--level=2147483647", "--minutes=1440"}, Command::kCall, 2147483647, 1440, -1},
      {{"serve", "B", "--port", "0"}, Command::kServe, 10, 60, 0},
      {{"serve", "B", "--port=2323", "--level", "999"}, Command::kServe, 999, 60, 2323},
      {{"serve", "B", "--port", "0", "--name-seconds", "3600"}, Command::kServe, 10, 60, 0, 3600},
  };
  for (const Case& c : cases) {
    BoardOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.words, options, error)) << error;
    EXPECT_EQ(options.command, c.command);
    // Without --level the defaults differ, 999 for call and 10 for serve. The row `serve --level
    // 999` must keep its 999, which a test of the value alone would replace by 10.
    EXPECT_EQ(options.caller.level, c.level) << c.words.back();
    EXPECT_EQ(options.caller.minutes, c.minutes) << c.words.back();
    EXPECT_EQ(options.port, c.port);
    EXPECT_EQ(options.nameSeconds, c.nameSeconds);
  }
  BoardOptions options;
  std::string error;
  // "ANN LEE" is one word of argv, so the space stays in the name. With call, --switches lands in
  // options.switches, unlike with init.
  ASSERT_TRUE(Parse({"call", "B", "--name", "ANN LEE", "--node", "2", "--line", "socket",
                     "--switches", "/M=90", "--door", "/opt/vortan"},
                    options, error))
      << error;
  EXPECT_EQ(options.caller.name, "ANN LEE");
  EXPECT_EQ(options.node, 2);
  EXPECT_EQ(options.line, LineChoice::kSocket);
  EXPECT_EQ(options.switches, "/M=90");
  EXPECT_EQ(options.door, "/opt/vortan");
}

// Every option that the command line takes is explained.
TEST(BoardOptionsTest, HelpNamesEveryOption) {
  const std::string help = HelpText();
  // The choices of --line are searched for together with the option, so each one needs its own
  // entry in the text.
  for (const char* option : {"--nodes", "--event", "--switches", "--name", "--level", "--minutes",
                             "--node", "--line local", "--line pty", "--line socket", "--door",
                             "--port", "--name-seconds", "-h", "Exit codes"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace board
