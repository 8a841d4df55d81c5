// The built program syllabix with its named pattern sets (--set NAME):
// the breaks of each set, its export as a plug-in-ready file that reads
// back with -p as the set itself, and the usage errors of the option.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/pattern_import.h"
#include "engine/builtin_patterns.h"
#include "tests/support/engine_fixture.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/program_run.h"

namespace syllabix {
namespace {

using testing::readFile;
using testing::writeTempFile;

using Outcome = testing::ProgramOutcome;

using testing::runSyllabix;

std::string withoutHyphens(std::string text) {
  std::erase(text, '+');
  return text;
}

// Each set's breaks, checked word by word against Liang's method run
// straight on the set's .tex file; for de-1996 also against libhyphen's
// hyph_de_DE.dic, which agrees but for its Auf+fah+run+falls,
// auf+arb+ei+ten and un+ges+pritzt. de-1901 keeps ss as a stand-in for ß
// whole (Stra+sse), de-ch-1901 breaks it (Stras+se); the old spelling's
// ck -> k-k and fff cannot be written as patterns, so Zucker and
// Schiffahrt stay unbroken there.
struct SetCase {
  const char* set;
  const char* hyphenated;
};

const SetCase setCases[] = {
    {"builtin", "Fen+ster Ka+sten lu+stig Zucker Stras+se Do+nau+dampf+schif+fahrt Missstand Miß+stand"},
    {"de-1901", "Fen+ster Ka+sten lu+stig Zucker Stra+sse Do+nau+dampf+schiffahrt Miss+stand Miß+stand"},
    {"de-1996", "Fens+ter Kas+ten lus+tig Zu+cker Stras+se Schiff+fahrt Schif+fahrt Miss+stand Auf+fahr+un+falls "
                "auf+ar+bei+ten un+ge+spritzt Kän+gu+ru Fuß+ball"},
    {"de-ch-1901", "Fen+ster Ka+sten lu+stig Zucker Stras+se Mas+se Schiffahrt Wes+pe Über+schuss"},
};

TEST(PatternSetOption, EachSetBreaksInItsSpelling) {
  for (const SetCase& c : setCases) {
    Outcome run = runSyllabix({"--set", c.set, withoutHyphens(c.hyphenated)});
    EXPECT_EQ(run.status, 0) << c.set << ": " << run.err;
    EXPECT_EQ(run.out, c.hyphenated + std::string("\n")) << c.set;
  }
  EXPECT_EQ(runSyllabix({withoutHyphens(setCases[0].hyphenated)}).out, setCases[0].hyphenated + std::string("\n"));
}

// A few hundred words of German to compare two ways of reading a set.
std::string sampleWords() {
  std::string words;
  for (const SetCase& c : setCases) words += withoutHyphens(c.hyphenated) + "\n";
  std::ifstream list(SYLLABIX_NGERMAN_WORDS);
  std::string word;
  for (std::size_t line = 0; std::getline(list, word); ++line) {
    if (line % 500 == 0) words += word + "\n";
  }
  return words;
}

std::string builtinPatternFile() {
  std::string text;
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) text += builtinPatterns[slot] + std::string("\n");
  return text;
}

TEST(PatternSetOption, ExportIsTheImportOfItsTexFileAndReadsBackAsTheSet) {
  const std::string words = sampleWords();
  for (const SetCase& c : setCases) {
    const std::string set = c.set;
    Outcome exported = runSyllabix({"--export-patterns", "--set", set});
    ASSERT_EQ(exported.status, 0) << set << ": " << exported.err;
    EXPECT_EQ(exported.err, "") << set;
    const std::string expected =
        set == "builtin"
            ? builtinPatternFile()
            : cli::patternFileText(
                  cli::importPatternSet(readFile(SYLLABIX_SOURCE_DIR "/tests/data/hyph-" + set + ".tex")).patterns);
    EXPECT_EQ(exported.out, expected) << set;

    const std::string path = writeTempFile(set + ".pat", exported.out);
    Outcome check = runSyllabix({"--check-patterns", path});
    EXPECT_EQ(check.status, 0) << set << ": " << check.out;
    EXPECT_NE(check.out.find(" patterns, no line needs attention\n"), std::string::npos) << set << ": " << check.out;

    Outcome fromSet = runSyllabix({"--set", set}, words);
    Outcome fromFile = runSyllabix({"-p", path}, words);
    EXPECT_EQ(fromSet.status, 0) << set;
    EXPECT_EQ(fromFile.out, fromSet.out) << set;
    EXPECT_NE(fromSet.out, words) << set;
  }
}

TEST(PatternSetOption, UsageErrorsNameTheProblem) {
  const std::string file = writeTempFile("n1d.pat", "n1d\n");
  struct UsageCase {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const UsageCase cases[] = {
      {{"--set", "de-2006", "Kinder"}, "--set is builtin, de-1901, de-1996 or de-ch-1901, not 'de-2006'"},
      {{"--set=", "Kinder"}, "--set is builtin, de-1901, de-1996 or de-ch-1901, not ''"},
      {{"--set", "de-1996", "-p", file, "Kinder"}, "--set and --patterns exclude each other"},
      {{"-p", file, "--set=builtin", "Kinder"}, "--set and --patterns exclude each other"},
      {{"--export-patterns", "--set", "DE-1996"}, "--set is builtin, de-1901, de-1996 or de-ch-1901, not 'DE-1996'"},
      {{"--set"}, "--set needs NAME"},
  };
  for (const UsageCase& c : cases) {
    Outcome run = runSyllabix(c.arguments);
    EXPECT_EQ(run.status, 2) << c.problem;
    EXPECT_EQ(run.out, "") << c.problem;
    EXPECT_EQ(run.err, "syllabix: Error: " + c.problem + "; try 'syllabix --help'\n");
  }
}

TEST(PatternSetOption, HelpNamesEachSetWithItsSpelling) {
  Outcome help = runSyllabix({"--help"});
  EXPECT_EQ(help.status, 0);
  const char* const lines[] = {
      "  builtin      traditional spelling (1901)",
      "  de-1901      traditional spelling (1901)",
      "  de-1996      reformed spelling (1996, revised 2006)",
      "  de-ch-1901   Swiss traditional spelling (1901",
  };
  for (const char* line : lines) EXPECT_NE(help.out.find(std::string("\n") + line), std::string::npos) << line;
}

}  // namespace
}  // namespace syllabix
