/*
 * Checks which exit steps run, in what order, and with what code the program ends. Steps leave a
 * letter through Note, so a whole run reads as a string such as CBA. On the test platform
 * EndProgram throws, and EndingCode catches the code; on the host it ends the process, so those
 * cases run in a child.
 */
#include "platform/program_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "platform/testing.h"

namespace platform {
namespace {

std::string Ran;
int Out = -1;  // in a forked child: where the steps report
// A child's Ran is lost with the child, so there the letters also go down the pipe.
void Note(const char* what) {
  Ran += what;
  if (Out >= 0) WriteAll(Out, what);
}
void StepA() { Note("A"); }
void StepB() { Note("B"); }
void StepC() { Note("C"); }
void StepThatEndsWith7() {
  Note("E");
  EndProgram(7);
}
void StepThatFailsToClose() {
  Note("F");
  RuntimeErrorExit(103, "CloseFile CON");
}
void StepThatAddsAStep() {
  Note("N");
  AddExitStep(StepC);
}

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ran.clear();
    Out = -1;
  }
};

// Gives -1 when end returns without ending the program.
int EndingCode(void (*end)()) {
  try {
    end();
  } catch (const testing::ProgramEnded& ended) {
    return ended.code;
  }
  return -1;
}

TEST_F(ExitTest, StepsRunInReverseOrderOfInstallationEachOnce) {
  AddExitStep(StepA);
  AddExitStep(StepB);
  AddExitStep(StepC);
  EXPECT_EQ(EndingCode([] { EndProgram(0); }), 0);
  EXPECT_EQ(Ran, "CBA");
  EXPECT_EQ(testing::ExitStepsRun(), 3);
  // An ending caught by a test and a second ending: nothing runs twice.
  EXPECT_EQ(EndingCode([] { EndProgram(4); }), 4);
  // Each step left the list before it ran, so the second ending found the list empty.
  EXPECT_EQ(Ran, "CBA");
}

TEST_F(ExitTest, StepThatEndsTheProgramGoesOnWithTheEarlierStepsOnly) {
  struct Case {
    void (*middle)();
    const char* ran;
    int code;
  };
  // In the first case C runs, then E ends the program with 7: that inner ending runs A and throws
  // past the outer one, whose code 1 is lost. In the last, N adds C on top of the list, so C runs
  // again before A, and the code stays 1.
  const Case cases[] = {
      {StepThatEndsWith7, "CEA", 7},
      {StepThatFailsToClose, "CFA", 103},
      {StepThatAddsAStep, "CNCA", 1},
  };
  for (const Case& c : cases) {
    Ran.clear();
    testing::Reset();
    AddExitStep(StepA);
    AddExitStep(c.middle);
    AddExitStep(StepC);
    EXPECT_EQ(EndingCode([] { EndProgram(1); }), c.code) << c.ran;
    EXPECT_EQ(Ran, c.ran);
    // One letter per step, so the length of the string is the count.
    EXPECT_EQ(testing::ExitStepsRun(), static_cast<int>(std::string(c.ran).size())) << c.ran;
  }
}

TEST_F(ExitTest, RuntimeErrorExitReportsAndEndsWithItsCode) {
  AddExitStep(StepA);
  AddExitStep(StepB);
  // Empties the console output, so that the comparison below sees just the message.
  testing::TakeConsoleOutput();
  EXPECT_EQ(EndingCode([] { RuntimeErrorExit(101, "X"); }), 101);
  EXPECT_EQ(testing::TakeConsoleOutput(), "Runtime error 101 at X.\r\n");
  EXPECT_EQ(Ran, "BA");
}

TEST_F(ExitTest, HostEndingRunsTheStepsAndKeepsTheLowEightBitsOfTheCode) {
  struct Case {
    int code;
    int exitCode;
  };
  // 300 is 256 + 44, and -255 has 1 in its low eight bits.
  for (const Case c : {Case{0, 0}, Case{101, 101}, Case{300, 44}, Case{-255, 1}}) {
    const ChildEnd end = RunInChild([&](int out) {
      testing::UseRealPlatform();
      Out = out;
      AddExitStep(StepA);
      AddExitStep(StepThatAddsAStep);
      AddExitStep(StepB);
      EndProgram(c.code);
    });
    EXPECT_EQ(end.output, "BNCA") << c.code;
    EXPECT_TRUE(end.exited) << c.code;
    EXPECT_EQ(end.exitCode, c.exitCode) << c.code;
  }
}

TEST_F(ExitTest, HostEndingFromInsideAStepEndsWithTheInnerCode) {
  const ChildEnd end = RunInChild([](int out) {
    testing::UseRealPlatform();
    Out = out;
    AddExitStep(StepA);
    AddExitStep(StepThatEndsWith7);
    AddExitStep(StepB);
    // The 0 never becomes the exit code: the step's own EndProgram leaves through std::exit with 7
    // and does not return.
    EndProgram(0);
  });
  EXPECT_EQ(end.output, "BEA");
  EXPECT_EQ(end.exitCode, 7);
}

}  // namespace
}  // namespace platform
