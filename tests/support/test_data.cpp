/*
 * Joins a record's path, package and variable into one sentence for a test to print.
 */
#include "tests/support/test_data.h"

namespace syllabix::testing {

std::string missingData(const DebianData& data) {
  return std::string(data.path) + " is missing or incomplete: install the Debian package " + data.package +
         ", or set " + data.variable + " to where it is";
}

}  // namespace syllabix::testing
