// Fuzz target: the library's HTML filter over a page, in one block and in cut gives;
// see filter_fuzz.h for the checks. A letter is a character of the engine's
// alphabet, or a reference of one closed by its semicolon.
//
// Input: bytes 0 and 1 as filter_fuzz.h has them, byte 2 the page's
// settings (bit 0 every language; bit 1 the page's language is not German;
// bit 2 XHTML; bit 3 gsw is German; bit 4 --strip; bit 5 with it, the soft
// hyphens in place of the hyphen string), the rest the page. With --strip,
// a page hyphenated and stripped again also comes back as it was, when it
// held nothing that the strip takes out. A well-formed XHTML page
// hyphenated with U+00AD is well-formed still (the XML reader of --epub),
// and each soft hyphen added is in its character data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/actions/xml_reader.h"
#include "fuzz/filter_fuzz.h"
#include "fuzz/filter_letters.h"
#include "library/text/html_filter.h"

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

// The settings of the input being run, and whether --strip takes out the
// soft hyphens (the hyphen handed over is then ignored).
library::PageSettings pageSettings;
bool stripSoftHyphens = false;

library::FilterOutcome filterWithSettings(const library::Hyphenator& hyphenator, const FilterCase& c, bool cut,
                                          library::ByteSink& sink) {
  const std::string taken = pageSettings.strip && stripSoftHyphens ? std::string() : c.hyphen;
  if (pageSettings.strip) {
    library::HtmlFilter filter(hyphenator.longestWord(), c.encoding, taken, pageSettings, sink, limitsOf(c, cut));
    return giveCase(filter, c, cut);
  }
  library::HtmlFilter filter(hyphenator, c.encoding, taken, pageSettings, sink, limitsOf(c, cut));
  return giveCase(filter, c, cut);
}

// The soft hyphens of the page: of its character data, as the XML reader
// reads it, and of all of it. False when the page is not well-formed.
bool countSoftHyphens(const std::string& page, std::size_t& inText, std::size_t& all) {
  const auto count = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("\xC2\xAD"); at != std::string::npos; at = text.find("\xC2\xAD", at + 2)) ++n;
    return n;
  };
  cli::XmlReader reader(page);
  cli::XmlToken token;
  inText = 0;
  do {
    if (!reader.next(token)) return false;
    if (token.kind == cli::XmlToken::Kind::text) inText += count(token.text);
  } while (token.kind != cli::XmlToken::Kind::end);
  all = count(page);
  return true;
}

// The page holds what --strip of the soft hyphens takes out, or may.
bool mayHoldSoftHyphens(const std::string& text) {
  return text.find('\xAD') != std::string::npos || text.find("&shy") != std::string::npos ||
         text.find("&#") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string hyphens[4] = {"&shy;", "<wbr>", "\xC2\xAD", "-"};
  if (size < 3) return 0;
  const std::uint8_t bits = data[2];
  library::PageSettings settings;
  settings.anyLanguage = (bits & 1) != 0;
  settings.german = (bits & 2) == 0;
  settings.xml = (bits & 4) != 0;
  settings.swissGerman = (bits & 8) != 0;
  settings.strip = (bits & 16) != 0;
  stripSoftHyphens = (bits & 32) != 0;
  std::vector<std::uint8_t> input(data, data + size);
  input.erase(input.begin() + 2);

  pageSettings = settings;
  checkFilter(filterWithSettings, false, input.data(), input.size(), hyphens, letterBefore, letterAt,
              !(settings.strip && stripSoftHyphens));

  if (settings.xml && !settings.strip) {
    const FilterCase c = filterCase(false, input.data(), input.size(), hyphens);
    std::size_t textBefore = 0;
    std::size_t allBefore = 0;
    if (c.hyphen == "\xC2\xAD" && c.encoding == library::TextEncoding::utf8 &&
        countSoftHyphens(c.text, textBefore, allBefore)) {
      const FilterAnswer hyphenated = runFilter(filterWithSettings, c, false);
      std::size_t textAfter = 0;
      std::size_t allAfter = 0;
      if (hyphenated.ok()) {
        require(countSoftHyphens(hyphenated.output, textAfter, allAfter), "well-formed XHTML comes out malformed");
        require(allAfter - allBefore == textAfter - textBefore, "a soft hyphen added outside character data");
      }
    }
  }

  if (settings.strip) {
    // Hyphenated, then stripped: the page again.
    FilterCase c = filterCase(false, input.data(), input.size(), hyphens);
    if (stripSoftHyphens) c.hyphen = "&shy;";
    const bool clean = stripSoftHyphens ? !mayHoldSoftHyphens(c.text) : c.text.find(c.hyphen) == std::string::npos;
    pageSettings.strip = false;
    const FilterAnswer hyphenated = runFilter(filterWithSettings, c, false);
    pageSettings.strip = true;
    if (clean && hyphenated.ok()) {
      FilterCase back = c;
      back.text = hyphenated.output;
      const FilterAnswer stripped = runFilter(filterWithSettings, back, true);
      require(stripped.ok() && stripped.output == c.text, "--strip does not undo --html");
    }
  }
  return 0;
}
