/*
 * Checks how arguments become the command tail, what starting the platform sets up, and how test
 * overrides lie over the process environment. Tail cases call the builder through TailOf or read
 * the stored copy through CommandTail. Signal handling is tried in a child process that reports
 * over a pipe. The environment cases put real variables in place with setenv and remove them again
 * when done.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/child_process.h"
#include "platform/internal.h"
#include "platform/program_exit.h"
#include "platform/testing.h"

namespace platform {
namespace {

// Builds an argv as main gets it, closed by a null pointer that the count leaves out. The pointers
// lead into args, the function's own copy, which outlives the call.
std::string TailOf(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return internal::BuildCommandTail(static_cast<int>(args.size()), argv.data());
}

TEST(CommandTail, BuiltAsDosGaveIt) {
  const std::string a60(60, 'a');
  const std::string b70(70, 'b');
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // With a60 and b70 the full text is 1 + 60 + 1 + 70 = 132 characters, so the last five are cut.
  // An argument of 126 fills the tail together with its blank, and nothing of the next one gets
  // in.
  const Case cases[] = {
      {{"vortan"}, ""},
      {{"vortan", "/L"}, " /L"},
      {{"vortan", "/LOG=C:\\X.LOG", "/NOLOG"}, " /LOG=C:\\X.LOG /NOLOG"},
      {{"vortan", "two words", "\"q\""}, " two words \"q\""},  // no quoting added
      {{"vortan", ""}, " "},
      {{"vortan", "", "x"}, "  x"},
      {{"vortan", a60, a60}, " " + a60 + " " + a60},                       // 122
      {{"vortan", a60, b70}, (" " + a60 + " " + b70).substr(0, 127)},      // cut in a word
      {{"vortan", std::string(126, 'c')}, " " + std::string(126, 'c')},   // 127 exactly
      {{"vortan", std::string(126, 'c'), "d"}, " " + std::string(126, 'c')},  // the blank cut
      {{"vortan", std::string(500, 'e'), "f"}, " " + std::string(126, 'e')},
  };
  for (const Case& c : cases) {
    const std::string tail = TailOf(c.args);
    EXPECT_EQ(tail, c.expected) << c.args.size() << " args";
    EXPECT_LE(tail.size(), 127u);
  }
}

TEST(CommandTail, TestPlatformStartsEmptyAndTakesATailCutTo127) {
  EXPECT_EQ(CommandTail(), "");
  testing::SetCommandTail(" /L /NOLOG");
  EXPECT_EQ(CommandTail(), " /L /NOLOG");
  testing::SetCommandTail(std::string(200, 'z'));
  EXPECT_EQ(CommandTail(), std::string(127, 'z'));
  testing::Reset();
  EXPECT_EQ(CommandTail(), "");
}

TEST(StartPlatform, TakesTheCommandTailFromTheArguments) {
  char program[] = "vortan";
  char first[] = "/L";
  char second[] = "/NOLOG";
  char* argv[] = {program, first, second, nullptr};
  StartPlatform(3, argv);
  EXPECT_EQ(CommandTail(), " /L /NOLOG");
}

int Out = -1;
void NoteExitStep() { WriteAll(Out, "[step]"); }

TEST(StartPlatform, OnTheHostInstallsTheSignalHandling) {
  const ChildEnd end = RunInChild([](int out) {
    Out = out;
    testing::UseRealPlatform();
    setenv("VORTAN_CONSOLE", "none", 1);  // leaves this terminal alone
    char program[] = "vortan";
    char* argv[] = {program, nullptr};
    StartPlatform(1, argv);
    AddExitStep(NoteExitStep);
    int ends[2];
    if (pipe(ends) != 0) return;
    // With no reader left the write raises SIGPIPE. Had the start not set it to be ignored, the
    // child would die here instead of seeing EPIPE.
    close(ends[0]);
    if (write(ends[1], "x", 1) < 0 && errno == EPIPE) WriteAll(out, "[EPIPE]");
    kill(getpid(), SIGTERM);
    // The handler just noted SIGTERM; the service point inside this call acts on it, runs the exit
    // step and ends with code 0, so the line below is not reached.
    DelayMs(0);
    WriteAll(out, "[went on]");
  });
  EXPECT_EQ(end.output, "[EPIPE][step]");
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
}

TEST(Environment, OverridesHideTheHostAndAResetDropsThem) {
  setenv("VORTAN_ENV_TEST", "host", 1);
  unsetenv("VORTAN_ENV_TEST_UNSET");
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST"), "host");
  EXPECT_FALSE(EnvIsSet("VORTAN_ENV_TEST_UNSET"));
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST_UNSET"), "");

  // Set but empty: GetEnv gives the same result as for an unset name, and EnvIsSet is what
  // changes.
  testing::SetEnv("VORTAN_ENV_TEST_UNSET", "");
  EXPECT_TRUE(EnvIsSet("VORTAN_ENV_TEST_UNSET"));
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST_UNSET"), "");
  // The variable is still in the process environment; the override hides it, and the Reset below
  // brings it back.
  testing::UnsetEnv("VORTAN_ENV_TEST");
  EXPECT_FALSE(EnvIsSet("VORTAN_ENV_TEST"));
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST"), "");
  testing::SetEnv("VORTAN_ENV_TEST", "test");
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST"), "test");

  testing::Reset();
  EXPECT_EQ(GetEnv("VORTAN_ENV_TEST"), "host");
  EXPECT_FALSE(EnvIsSet("VORTAN_ENV_TEST_UNSET"));
  unsetenv("VORTAN_ENV_TEST");
}

TEST(Environment, NamesMatchExactlyAndOddNamesAreNeverSet) {
  setenv("VORTAN_ENV_CASE", "x=y", 1);
  EXPECT_EQ(GetEnv("VORTAN_ENV_CASE"), "x=y");
  EXPECT_FALSE(EnvIsSet("vortan_env_case"));
  EXPECT_FALSE(EnvIsSet("VORTAN_ENV_CASE=x"));
  EXPECT_FALSE(EnvIsSet(""));
  // The name has 15 letters and the view takes in the NUL as the 16th. Passed on as a C string it
  // would match the variable set above.
  EXPECT_FALSE(EnvIsSet(std::string_view("VORTAN_ENV_CASE\0", 16)));
  unsetenv("VORTAN_ENV_CASE");
}

}  // namespace
}  // namespace platform
