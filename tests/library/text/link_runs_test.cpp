// The link rule, once for both filters: each run of the table goes through
// the text filter (keepLinks) and the page filter, in reads of every size
// from one byte, and comes out with the breaks the table shows ('|'), in
// UTF-8 and in Latin-1. The page-only rows write marks as references.
#include "library/text/link_runs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "library/text/html_filter.h"
#include "library/text/text_filter.h"
#include "tests/library/text/filter_harness.h"
#include "tests/support/engine_fixture.h"

namespace syllabix::library {
namespace {

using syllabix::testing::EngineTest;
using syllabix::testing::Filtered;
using syllabix::testing::TestRun;

std::string withoutBreaks(const std::string& expected) {
  std::string input;
  for (char c : expected) {
    if (c != '|') input += c;
  }
  return input;
}

// UTF-8 to Latin-1, for text of Latin-1 characters.
std::string inLatin1(const std::string& utf8) {
  std::string latin1;
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const auto c = static_cast<unsigned char>(utf8[k]);
    if ((c & 0xFE) == 0xC2 && k + 1 < utf8.size()) {
      latin1 += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++k]) & 0x3F));
    } else {
      latin1 += static_cast<char>(c);
    }
  }
  return latin1;
}

Filtered textFiltered(const TestRun& run, const std::string& text, TextEncoding encoding, std::size_t giveBytes,
                      std::size_t blockBytes) {
  Filtered result;
  StringSink sink(result.output);
  FilterLimits limits;
  limits.blockBytes = blockBytes;
  TextFilter filter(run.hyphenator(), encoding, TextHyphen{'|', std::string()}, sink, limits, true);
  result.outcome = syllabix::testing::giveInPieces(filter, text, giveBytes);
  return result;
}

Filtered pageFiltered(const TestRun& run, const std::string& page, TextEncoding encoding, std::size_t giveBytes,
                      std::size_t blockBytes) {
  Filtered result;
  StringSink sink(result.output);
  FilterLimits limits;
  limits.blockBytes = blockBytes;
  HtmlFilter filter(run.hyphenator(), encoding, "|", PageSettings(), sink, limits);
  result.outcome = syllabix::testing::giveInPieces(filter, page, giveBytes);
  return result;
}

// The runs, with the breaks each filter gives: where a run ends and what
// counts as a link. Both filters read the same text.
constexpr const char* bothFilters[] = {
    // The three marks, in any case, wherever they stand in the run.
    "https://de.wikipedia.org/wiki/Silbentrennung Kin|der",
    "ftp://Kindergarten.de Kin|der",
    "info@Kindergarten.de Kin|der",
    "WWW.Kindergarten.de Wwww.Kindergarten.de Kin|der",
    "Kindergarten.de/@Kinder Kin|der",
    // Punctuation, brackets and quotes are part of the run: no break in it.
    "(www.Silbentrennung.de), \"info@Kinder.de\"; <https://Kinder.de>. Kin|der",
    "[Hunde](Kinder@Hunde) {Kin|der}",
    // Near misses are no links.
    "Kin|der:Gar|ten Kin|der:/Gar|ten http:/Kin|der ww.Kin|der wwx.Kin|der Kin|der.www w.w.w.Kin|der",
    "Kin|der.Gar|ten Kin|der/Gar|ten",
    // A mark split by a soft hyphen is no mark; the soft hyphen's word stays the author's.
    "ww\xC2\xADw.Kin|der.de http:\xC2\xAD//Kin|der.de www.Kin\xC2\xAD" "der.de Kin|der",
    // White space ends a run: space, tab, line feed, carriage return, form feed, no-break space.
    "Kin|der\twww.Kinder.de\nKin|der\r\fKinder@Kinder\xC2\xA0Kin|der",
    "Kin|der www.Kinder.de Kin|der",
    // A run after the mark and a run before it.
    "Kinder@ Kin|der @Kinder",
    // Letters outside Latin-1 are part of the run.
    "Kinder\xE2\x82\xAC@Hunde Kin|der\xE2\x82\xACHun|de",
};

// Marks written as references: the page filter reads them decoded.
constexpr const char* pageOnly[] = {
    "info&#64;Kinder.de info&commat;Kinder.de info&#x40Kinder.de https&#58;//Kinder.de Kin|der",
    "https:&#x2F;&sol;Kinder.de www&#46;Kinder.de &#119;ww.Kinder.de Kin|der",
    // References that are no marks, and markup, which is a separator.
    "Kin|der&#45;Hun|de Kin|der&amp;Hun|de http:<b>//</b>Kin|der.de",
};

class LinkRunsTest : public EngineTest {
 protected:
  TestRun run;
};

TEST_F(LinkRunsTest, EveryRunThroughBothFilters) {
  ASSERT_TRUE(run.ready());
  for (const char* row : bothFilters) {
    const std::string expected = row;
    const std::string input = withoutBreaks(expected);
    for (std::size_t give : {std::size_t{1}, std::size_t{3}, input.size()}) {
      for (std::size_t block : {std::size_t{5}, std::size_t{64 * 1024}}) {
        EXPECT_EQ(textFiltered(run, input, TextEncoding::utf8, give, block).output, expected) << give << ' ' << block;
        EXPECT_EQ(textFiltered(run, inLatin1(input), TextEncoding::latin1, give, block).output, inLatin1(expected))
            << give << ' ' << block;
        EXPECT_EQ(pageFiltered(run, input, TextEncoding::utf8, give, block).output, expected) << give << ' ' << block;
      }
    }
  }
  for (const char* row : pageOnly) {
    const std::string expected = row;
    const std::string input = withoutBreaks(expected);
    for (std::size_t give : {std::size_t{1}, input.size()}) {
      EXPECT_EQ(pageFiltered(run, input, TextEncoding::utf8, give, 64 * 1024).output, expected) << give;
    }
  }
}

// A run longer than the longest word.
// A link longer than the longest word stays whole in both, as far as the
// text filter holds a run (3 x longestWord bytes); the page filter gives no
// break in any run that long.
TEST_F(LinkRunsTest, LinksLongerThanTheLongestWord) {
  TestRun shortWords(12);
  ASSERT_TRUE(shortWords.ready());
  for (const std::string expected :
       {"info@Kinder/Kinder/Kinder Kin|der", "Kinder/Kinder/Kinder.www. Kin|der", "https://Kinder.de/Kinder Kin|der"}) {
    const std::string input = withoutBreaks(expected);
    for (std::size_t give : {std::size_t{1}, std::size_t{3}, input.size()}) {
      for (std::size_t block : {std::size_t{5}, std::size_t{64 * 1024}}) {
        EXPECT_EQ(textFiltered(shortWords, input, TextEncoding::utf8, give, block).output, expected) << give << ' ' << block;
        EXPECT_EQ(pageFiltered(shortWords, input, TextEncoding::utf8, give, block).output, expected) << give << ' ' << block;
      }
    }
  }
}

TEST(HoldsLinkMark, MarksAnywhereInLongRuns) {
  for (std::size_t at = 0; at < 20; ++at) {
    for (const std::string mark : {"@", "://", "www.", "WwW."}) {
      std::string run(20, 'a');
      run.insert(at, mark);
      EXPECT_TRUE(holdsLinkMark(reinterpret_cast<const unsigned char*>(run.data()), run.size())) << run;
      run.pop_back();
      if (at + mark.size() <= run.size()) {
        EXPECT_TRUE(holdsLinkMark(reinterpret_cast<const unsigned char*>(run.data()), run.size())) << run;
      }
    }
  }
  const std::string cut = "aaaaaaa:/";
  EXPECT_FALSE(holdsLinkMark(reinterpret_cast<const unsigned char*>(cut.data()), cut.size()));
}

}  // namespace
}  // namespace syllabix::library
