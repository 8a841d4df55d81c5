// Runs a built program as a user would: arguments, standard input, and its
// exit status, standard output and standard error; optionally under a time
// limit (a hang fails the test instead of holding it) and a limit on its
// address space, as `ulimit -v` sets it.
#pragma once

#include <string>
#include <vector>

namespace syllabix::testing {

struct ProgramOutcome {
  int status;  // -1 when it did not exit normally
  std::string out;
  std::string err;
  bool timedOut = false;  // killed at the time limit
};

struct RunLimits {
  std::string inputPath;              // standard input from this file instead of the given text
  bool inputThroughPipe = false;      // standard input a pipe that a writer process fills, not the file
  double seconds = 60;                // then the program is killed
  unsigned long long addressSpace = 0;  // bytes; 0: no limit
};

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = std::string());
ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const RunLimits& limits);

}  // namespace syllabix::testing
