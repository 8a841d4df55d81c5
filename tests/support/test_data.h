// The files the tests read from Debian packages, outside the repository,
// and the message a test gives when one is missing: it names the package to
// install and the variable that points elsewhere. The paths are set in the
// options block of the top CMakeLists.txt.
#pragma once

#include <string>

namespace syllabix::testing {

struct DebianData {
  const char* path;      // as configured
  const char* variable;  // the CMake variable that sets it
  const char* package;   // the Debian package that installs it
};

inline constexpr DebianData ngermanWords{SYLLABIX_NGERMAN_WORDS, "SYLLABIX_NGERMAN_WORDS", "wngerman"};
inline constexpr DebianData hyphenDeDictionary{SYLLABIX_HYPHEN_DE_DIC, "SYLLABIX_HYPHEN_DE_DIC", "hyphen-de"};
inline constexpr DebianData germanFortunes{SYLLABIX_FORTUNES_DIR, "SYLLABIX_FORTUNES_DIR", "fortunes-de"};

// "PATH is missing or incomplete: install the Debian package P, or set V to where it is"
std::string missingData(const DebianData& data);

}  // namespace syllabix::testing
