// What the door answers from a shell, without a call: --help, -h and
// --version when they are the whole command line, and nothing of the kind
// for any other command line, which starts the door as a board would.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_programs.h"
#include "program_run.h"

namespace e2e {
namespace {

constexpr const char* kVersionLine = "VORTAN Time Bank Door - Version 3.1";

class DoorAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vortan-answers.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // The door run in the test's directory, as drive C:, with a transcript
  // console and the keyboard's input open but silent: a door that waited
  // for a key would wait until it is killed.
  ProgramResult Run(const std::vector<std::string>& words) {
    ProgramRun run;
    run.program = kDoorProgram;
    run.words = words;
    run.directory = dir_.string();
    run.environment = {{"VORTAN_DRIVE_C", dir_.string()}, {"VORTAN_CONSOLE", "transcript"}};
    run.holdInput = true;
    run.giveUpAfterMs = 10000;
    return RunProgram(run);
  }

  std::filesystem::path dir_;
};

TEST_F(DoorAnswers, HelpAndVersionAnswerAtOnceOnTheStandardOutput) {
  struct Case {
    std::vector<std::string> words;
    std::string begins;  // what the standard output begins with
  };
  const Case cases[] = {
      {{"--help"}, std::string(kVersionLine) + "\n\nUsage: vortan SWITCHES..."},
      {{"-h"}, std::string(kVersionLine) + "\n\nUsage: vortan SWITCHES..."},
      {{"--version"}, std::string(kVersionLine) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    const ProgramResult result = Run(c.words);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.substr(0, c.begins.size()), c.begins);
    EXPECT_FALSE(Exists("SFDOORS.DAT") || Exists("VORTAN.DAT"));
  }
  EXPECT_EQ(Run({"--version"}).out, std::string(kVersionLine) + "\n");
}

TEST_F(DoorAnswers, TheUsageNamesEverySwitchAndTheLinesEnvironment) {
  const std::string usage = Run({"--help"}).out;
  for (const char* word :
       {"/LOG=", "/NOLOG", "/DAT=", "/M=", "/F=", "/T=", "/NOLABELS", "/cmdline=", "/L ", "/P=",
        "/POS=", "/DOOR.SYS", "/DEBUG", "--check", "VORTAN_COM1", "VORTAN_DRIVE_X",
        "VORTAN_CONSOLE", "VORTAN_SYSLOG", "README.LOG"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

// Anything but one of the words alone is a command line the door starts
// with: here without a door file, which it says on its screen before it
// ends with 0.
TEST_F(DoorAnswers, OtherCommandLinesStartTheDoor) {
  const std::vector<std::vector<std::string>> lines = {
      {"--help", "/NOLOG"}, {"/NOLOG", "--version"}, {"--HELP", "/NOLOG"}, {"-h", "-h", "/NOLOG"}};
  for (const std::vector<std::string>& words : lines) {
    SCOPED_TRACE(words.front() + " " + words.back());
    const ProgramResult result = Run(words);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("Usage:"), std::string::npos);
    EXPECT_NE(result.out.find("Unable to find SFDOORS.DAT\r\n2: File not found"), std::string::npos)
        << result.out;
  }
}

}  // namespace
}  // namespace e2e
