// Running one of the built programs as a sysop runs it from a shell: its
// words, its environment, its directory, and what it prints on each
// stream.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct ProgramRun {
  std::string program;
  std::vector<std::string> words;  // after the program's name
  std::string directory;           // "" = this process's
  // Set on top of this process's environment; the value kUnset takes the
  // name out of it.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program's standard input: this text, then its end; with
  // `holdInput` the input stays open (and empty) until the program ends.
  std::string input;
  bool holdInput = false;
  int giveUpAfterMs = 30000;  // then it is killed, and `finished` is false
  // Run as the user and group nobody (65534) when this process is root;
  // as this process's user otherwise.
  bool asNobody = false;
};

// A value in ProgramRun::environment that takes the name out of the
// program's environment.
inline const std::string kUnset = std::string("\x01unset");

struct ProgramResult {
  std::string out;      // the standard output
  std::string err;      // the standard error
  int exitCode = -1;    // 128 + the signal when a signal ended it
  bool finished = false;  // it ended by itself before the give-up time
};

ProgramResult RunProgram(const ProgramRun& run);

}  // namespace e2e
