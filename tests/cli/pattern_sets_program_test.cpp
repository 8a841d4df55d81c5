// The built program syllabix with its named pattern sets (--set NAME):
// the breaks of each set, its export as a plug-in-ready file that reads
// back with -p as the set itself, and the usage errors of the option.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/io/messages.h"
#include "library/patterns/pattern_import.h"
#include "library/text/text_encoding.h"
#include "engine/builtin_patterns.h"
#include "fuzz/reference_model.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using testing::readFile;
using testing::writeTempFile;

using Outcome = testing::ProgramOutcome;

using testing::runSyllabix;
using testing::withoutHyphens;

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

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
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
            : library::patternFileText(
                  library::importPatternSet(readFile(SYLLABIX_SOURCE_DIR "/tests/data/hyph-" + set + ".tex")).patterns);
    // builtin keeps its table's order; a TeX set, stored as an image, gives
    // its patterns in the image's order, each letters once.
    if (set == "builtin") {
      EXPECT_EQ(exported.out, expected) << set;
    } else {
      EXPECT_EQ(sortedLines(exported.out), sortedLines(expected)) << set;
    }

    const std::string path = writeTempFile(set + ".pat", exported.out);
    Outcome check = runSyllabix({"--check-patterns", path});
    EXPECT_EQ(check.status, 0) << set << ": " << check.out;
    EXPECT_NE(check.out.find(" patterns kept, no line needs attention\n"), std::string::npos) << set << ": " << check.out;

    Outcome fromSet = runSyllabix({"--set", set}, words);
    Outcome fromFile = runSyllabix({"-p", path}, words);
    EXPECT_EQ(fromSet.status, 0) << set;
    EXPECT_EQ(fromFile.out, fromSet.out) << set;
    EXPECT_NE(fromSet.out, words) << set;
  }
}

// TeX's reading of a hyph-utf8 file: each line of its \patterns block a
// pattern, up to a % comment, every letter its own, turned into Latin-1.
fuzzing::ReferencePatterns texReference(const std::string& tex) {
  fuzzing::ReferencePatterns reference(true);
  std::istringstream lines(tex);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('%'));
    if (!inside) {
      inside = line.rfind("\\patterns{", 0) == 0;
      continue;
    }
    if (line == "}") break;
    std::string latin1;
    for (std::size_t p = 0; p < line.size();) {
      const library::Utf8Char c = library::decodeUtf8(reinterpret_cast<const unsigned char*>(line.data() + p), line.size() - p);
      EXPECT_TRUE(c.length > 0 && c.codePoint < 0x100) << line;
      if (c.length == 0) break;
      if (c.codePoint > ' ') latin1 += static_cast<char>(c.codePoint);
      p += c.length;
    }
    if (!latin1.empty()) reference.add(fuzzing::referencePattern(latin1.c_str()));
  }
  return reference;
}

// A line of UTF-8 hyphenated by the reference: each run of the set's
// letters a word (ẞ one of them, as ß), '+' at each break.
std::string referenceHyphenated(const fuzzing::ReferencePatterns& reference, const std::string& line) {
  std::string out;
  std::string word;        // Latin-1
  std::string wordBytes;   // as written, one string a letter
  std::vector<std::string> letters;
  auto endWord = [&] {
    const std::vector<bool> breaks = reference.breaks(word, 2, 2);
    for (std::size_t t = 0; t < letters.size(); ++t) out += (breaks[t] ? "+" : "") + letters[t];
    word.clear();
    letters.clear();
  };
  for (std::size_t p = 0; p < line.size();) {
    const library::Utf8Char c = library::decodeUtf8(reinterpret_cast<const unsigned char*>(line.data() + p), line.size() - p);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    const std::uint32_t latin1 = c.codePoint == 0x1E9E ? 0xDF : c.codePoint;
    if (c.length > 0 && latin1 < 0x100 && reference.isWordLetter(static_cast<unsigned char>(latin1))) {
      word += static_cast<char>(latin1);
      letters.push_back(line.substr(p, length));
    } else {
      endWord();
      out += line.substr(p, length);
    }
    p += length;
  }
  endWord();
  return out;
}

// Every word of ngerman through the tool, piped in, against TeX's method
// on the set's own file: every letter of its patterns is a word letter.
TEST(PatternSetOption, TheReformedSetBreaksEveryNgermanWordAsTeX) {
  const std::string words = readFile(SYLLABIX_NGERMAN_WORDS);
  ASSERT_GT(words.size(), 1'000'000u) << testing::missingData(testing::ngermanWords);
  const fuzzing::ReferencePatterns reference = texReference(readFile(SYLLABIX_SOURCE_DIR "/tests/data/hyph-de-1996.tex"));
  Outcome run = runSyllabix({"--set", "de-1996"}, words);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream given(words);
  std::istringstream hyphenated(run.out);
  std::size_t compared = 0, differing = 0, accented = 0;
  for (std::string word, got; std::getline(given, word);) {
    ASSERT_TRUE(std::getline(hyphenated, got)) << "no output for " << word;
    const std::string expected = referenceHyphenated(reference, word);
    ++compared;
    if (word.find_first_of("\xC3") != std::string::npos) ++accented;
    if (got != expected && ++differing <= 10) ADD_FAILURE() << "tool " << got << ", TeX " << expected;
  }
  EXPECT_EQ(compared, 356'010u);
  EXPECT_GT(accented, 1000u);
  EXPECT_EQ(differing, 0u);
  // The letters of the set, in either case, and ẞ as ß.
  EXPECT_EQ(runSyllabix({"--set", "de-1996", "Ch\u00e2teaus Caf\u00e9 CAF\u00c9 STRA\u1e9eE"}).out,
            "Ch\u00e2+teaus Ca+f\u00e9 CA+F\u00c9 STRA+\u1e9eE\n");
  EXPECT_EQ(runSyllabix({"-c", "<->"}, "GRO\u1e9eE STRA\u1e9eE\x01\u1e9e\n").out,
            "GRO\u1e9eE STRA<->\u1e9eE\x01\u1e9e\n");  // Große has no break in the built-in set
}

// A set's own letters join a word that holds a soft hyphen, in a text and
// in a page, and a ẞ before, inside or after such a word comes back as ẞ.
TEST(PatternSetOption, ASetsLettersAndCapitalSharpSBesideTheAuthorsSoftHyphens) {
  struct FilterCase {
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  };
  const FilterCase cases[] = {
      {{"--set", "de-1996", "-c", "|"},
       "Schlosscaf\u00e9\u00adterrasse Schlosscaf\u00e9terrasse\n",
       "Schlosscaf\u00e9\u00adterrasse Schlossca|f\u00e9|ter|ras|se\n"},
      {{"--set", "de-1996", "-c", "|"},
       "STRA\u1e9eENBAHN GRO\u1e9e\u00adSTADT STRA\u1e9eENBAHN\n",
       "STRA|\u1e9eEN|BAHN GRO\u1e9e\u00adSTADT STRA|\u1e9eEN|BAHN\n"},
      {{"--set", "de-1996"},
       "GRO\u1e9e\u00adSTADT STRA\u1e9eENBAHN\n",
       "GRO\u1e9e\u00adSTADT STRA+\u1e9eEN+BAHN\n"},
      {{"--set", "de-1996", "--html", "-c", "|"},
       "<p>Schlosscaf\u00e9&shy;terrasse Schlosscaf\u00e9terrasse</p><code>Ch\u00e2teaus</code>\n",
       "<p>Schlosscaf\u00e9&shy;terrasse Schlossca|f\u00e9|ter|ras|se</p><code>Ch\u00e2teaus</code>\n"},
      {{"--set", "de-1996", "--html", "--strip"},
       "<p>Schlosscaf\u00e9&shy;ter&shy;ras&shy;se Ch\u00e2&shy;teaus</p>\n",
       "<p>Schlosscaf\u00e9terrasse Ch\u00e2teaus</p>\n"},
  };
  for (const FilterCase& c : cases) {
    Outcome run = runSyllabix(c.arguments, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.expected) << c.input;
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

// A set image or its packed form, given where a pattern file goes, is
// told for what it is in one line, status 2, and not read as patterns.
TEST(PatternSetOption, ASetImageIsNoPatternFile) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> images[] = {
      {writeTempFile("de.set", "\x89SYLSET\n\x01\0\0\0\xFF\xFEtrie\0"s), "set image"},
      {writeTempFile("de.pack", "\x89SYLPAK\n\x01\0\x80\x81\n\0"s), "packed set image"},
  };
  for (const auto& [image, kind] : images) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-p", image, "Kinder"}, {"--check-patterns", image}, {"-p", image, "--explain", "Kinder"},
             {"--exceptions", writeTempFile("words.txt", "Kin-der\n"), "-p", image}}) {
      const Outcome run = runSyllabix(arguments);
      EXPECT_EQ(run.status, 2) << image;
      EXPECT_EQ(run.out, "") << image;
      EXPECT_EQ(run.err, "syllabix: " + cli::formatted(cli::messageSetImageIsNoPatternFile, image.c_str(), kind.c_str()) +
                             "\n");
    }
  }
  // A pattern file that only begins like one is read as patterns.
  const std::string alike = writeTempFile("alike.pat", "\x89SYLSETX\nn1d\n");
  EXPECT_EQ(runSyllabix({"-p", alike, "-e", "latin-1", "Kinder"}).out, "Kin+der\n");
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
