// Fuzz target: --html over a page, in one read and in cut reads; see
// filter_fuzz.h for the input and the checks. A letter is a character of
// the engine's alphabet, or a reference of one closed by its semicolon.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/html_filter.h"
#include "fuzz/filter_fuzz.h"
#include "fuzz/filter_letters.h"

namespace {

using namespace syllabix;
using namespace syllabix::fuzzing;

// The longest reference of a letter the filter reads as one.
constexpr std::size_t longestReference = 64;

bool letterBefore(const FilterCase& c, const std::string& output, std::size_t p) {
  if (p > 0 && output[p - 1] == ';') {
    const std::size_t from = p > longestReference ? p - longestReference : 0;
    const std::size_t ampersand = output.rfind('&', p - 1);
    return ampersand != std::string::npos && ampersand >= from &&
           referencedLetter(output.substr(ampersand, p - ampersand)) != 0x110000;
  }
  return isAlphabetLetter(characterBefore(output, p, c.encoding));
}

bool letterAt(const FilterCase& c, const std::string& output, std::size_t p) {
  if (p < output.size() && output[p] == '&') {
    const std::size_t semicolon = output.find(';', p);
    return semicolon != std::string::npos && semicolon - p < longestReference &&
           referencedLetter(output.substr(p, semicolon + 1 - p)) != 0x110000;
  }
  std::size_t length = 0;
  return isAlphabetLetter(characterAt(output, p, c.encoding, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string hyphens[4] = {"&shy;", "<wbr>", "\xC2\xAD", "-"};
  checkFilter(cli::filterHtml, data, size, hyphens, letterBefore, letterAt);
  return 0;
}
