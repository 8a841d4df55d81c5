// Runs a built program as a user would: arguments, standard input, and its
// exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace syllabix::testing {

struct ProgramOutcome {
  int status;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = std::string());

}  // namespace syllabix::testing
