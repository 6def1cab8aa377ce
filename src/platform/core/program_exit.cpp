// The end of the program: the exit steps, last installed first, each once,
// then the terminal put back and the process ended.
#include "platform/program_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

namespace {

std::vector<ExitStep> Steps;
int StepsRun = 0;
int Endings = 0;  // EndProgram calls under way: a step may end the program too
std::string Ending;  // how the program comes to its end, as first noted
bool EndingIsRuntimeError = false;
int Code = 0;  // the code of the EndProgram under way

// Takes each step off the list before running it, so an ending inside a
// step goes on with the steps installed before it, never the same again.
void RunExitSteps() {
  while (!Steps.empty()) {
    ExitStep step = Steps.back();
    Steps.pop_back();
    ++StepsRun;
    step();
  }
}

}  // namespace

void AddExitStep(ExitStep step) {
  if (step != nullptr) Steps.push_back(step);
}

void NoteEnding(std::string_view how) {
  if (Ending.empty()) Ending = how;
}

std::string EndingNoted() { return Ending; }

int EndingCode() { return Code; }

void EndProgram(int code) {
  ++Endings;
  if (Endings == 1) Code = code;
  internal::FlushOutput();
  RunExitSteps();
  internal::FlushOutput();
  internal::SendHeldSyslog();
  if (internal::TestMode()) {
    Endings = 0;  // a test may catch the ending and go on
    throw testing::ProgramEnded{code};
  }
  internal::RestoreTerminal();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::exit(code & 0xFF);
}

void RuntimeErrorExit(uint16_t code, std::string_view location) {
  if (!EndingIsRuntimeError) {
    Ending = "run-time error " + std::to_string(code) + " at " + std::string(location);
    EndingIsRuntimeError = true;
  }
  StandardOutputWrite("Runtime error " + std::to_string(code) + " at " + std::string(location) + ".\r\n");
  EndProgram(code);
}

namespace internal {

bool EndingProgram() { return Endings > 0; }

void ResetExitSteps() {
  Steps.clear();
  StepsRun = 0;
  Endings = 0;
  Ending.clear();
  EndingIsRuntimeError = false;
  Code = 0;
}

}  // namespace internal

namespace testing {

int ExitStepsRun() { return StepsRun; }

}  // namespace testing

}  // namespace platform
