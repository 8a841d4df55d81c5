// The built tool run as a user runs it, for the tests of tests/cli that
// compile with SYLLABIX_CLI, the path of the built program.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace syllabix::testing {

inline ProgramOutcome runSyllabix(const std::vector<std::string>& arguments, const std::string& input = std::string()) {
  return runProgram(SYLLABIX_CLI, arguments, input);
}

}  // namespace syllabix::testing
