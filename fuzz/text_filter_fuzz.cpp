// Fuzz target: the text filter (the tool's default action) over a text, in
// one read and in cut reads; see filter_fuzz.h for the input and the checks.
// A letter is a character of the engine's alphabet. Stripped of its
// hyphen again, the hyphenated text comes back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/hyphenate/strip_filter.h"
#include "cli/text_filter.h"
#include "fuzz/filter_fuzz.h"
#include "fuzz/filter_letters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  // A one-byte hyphen is written by the engine, a longer one by the filter.
  static const std::string hyphens[4] = {"-", "&shy;", "\xC2\xAD", "<wbr>"};
  auto letterBefore = [](const FilterCase& c, const std::string& output, std::size_t p) {
    return isAlphabetLetter(characterBefore(output, p, c.encoding));
  };
  auto letterAt = [](const FilterCase& c, const std::string& output, std::size_t p) {
    std::size_t length = 0;
    return isAlphabetLetter(characterAt(output, p, c.encoding, length));
  };
  checkFilter(cli::filterText, data, size, hyphens, letterBefore, letterAt);

  // Hyphenated, then stripped of the hyphen: the text again.
  if (size < 2) return 0;
  const FilterCase c = filterCase(cli::filterText, data, size, hyphens);
  if (c.text.find(c.hyphen) != std::string::npos) return 0;
  const FilterAnswer hyphenated = runFilter(cli::filterText, c, false);
  if (hyphenated.status != 0) return 0;
  FilterCase back = c;
  back.text = hyphenated.output;
  back.engineHyphen = false;
  const FilterAnswer stripped = runFilter(cli::stripText, back, true);
  require(stripped.status == 0 && stripped.output == c.text, "--strip does not undo the text filter");
  return 0;
}
