// Importing pattern sets: the three formats on small fixtures (what is read,
// what is left out, merged or reported), and Debian's German sets imported
// whole and checked against a plain reference of Liang's method on a sample
// of the ngerman word list.
#include "library/patterns/pattern_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/text/text_encoding.h"
#include "engine/alphabet.h"
#include "engine/builtin_patterns.h"
#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_data.h"

namespace syllabix {

namespace library {
void PrintTo(const LeftOutKind& kind, std::ostream* out) { *out << kind.what << ": " << kind.count; }
}  // namespace library

namespace {

using namespace library;
using testing::EngineTest;
using testing::linesOf;
using testing::readFile;
using testing::writeTempFile;
using namespace std::string_literals;

const std::string hyphUtf8Dir = SYLLABIX_HYPH_UTF8_DIR;

struct ImportCase {
  const char* name;
  std::string bytes;
  PatternSetFormat format;
  std::vector<std::string> patterns;  // Latin-1
  std::vector<LeftOutKind> leftOut;
  std::size_t merged = 0;
  std::size_t notes = 0;
  std::size_t replaced = 0;
};


void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

class Import : public ::testing::TestWithParam<ImportCase> {};

TEST_P(Import, ReadsThePatternsAndCountsWhatItLeavesOut) {
  const ImportCase& c = GetParam();
  ImportedPatternSet imported = importPatternSet(c.bytes);
  EXPECT_EQ(imported.error, "");
  EXPECT_EQ(imported.format, c.format);
  EXPECT_EQ(imported.patterns, c.patterns);
  EXPECT_EQ(imported.leftOut, c.leftOut);
  EXPECT_EQ(imported.mergedCount, c.merged);
  EXPECT_EQ(imported.replacedCount, c.replaced);
  EXPECT_EQ(imported.notes.size(), c.notes);
}

const std::string withE = "patterns with \xC3\xA8 (U+00E8)";
const std::string longest = std::string(1021, 'a') + "1";  // a line of 1022 characters

INSTANTIATE_TEST_SUITE_P(
    Formats, Import,
    ::testing::Values(
        ImportCase{"TexUtf8",
                   "% a comment with \\patterns{x1y}\n\\message{x}\n\\patterns{% here\n.ab3a \xC3\x84" "1b\n"
                   "\xC3\xA8" "1a % c1d\n\tst\xC3\xBC" "2ck\n}\n\\endinput\n",
                   PatternSetFormat::texPatterns, {".ab3a", "\xE4" "1b", "st\xFC" "2ck"}, {{withE, 1}}},
        ImportCase{"TexCaretEscapes", "\\patterns{^^e41b a^^^^00fc1 ^^df3t ^^c3^^a41x}",
                   PatternSetFormat::texPatterns, {"\xE4" "1b", "a\xFC" "1", "\xDF" "3t"},
                   {{"patterns with \xC3\x83 (U+00C3)", 1}}},
        // pTeX files are 8-bit EC, where ^^ff is ß and ^^df its capital.
        ImportCase{"TexEcEncoding", "% encoding: ec\n\\patterns{\n.au^^ff2 ^^df1a z^^e43\n}",
                   PatternSetFormat::texPatterns, {".au\xDF" "2", "\xDF" "1a", "z\xE4" "3"}, {}},
        ImportCase{"TexLatin1", "\\patterns{\xE4" "1b \xE8" "1a}", PatternSetFormat::texPatterns,
                   {"\xE4" "1b"}, {{withE, 1}}, 0, 1},
        ImportCase{"TexExceptionsComeLastAboveTheSet",
                   "\\hyphenation{ta-ble Ta-bles}\n\\patterns{a9b}\n\\hyphenation{ta-bl-e o'clock}\n",
                   PatternSetFormat::texPatterns,
                   {"a9b", ".1000t1000a1001b1000l1001e.", ".1000t1000a1001b1000l1000e1000s."},
                   {{"exception words: \"'\" is not a letter of the plug-in", 1}}},
        ImportCase{"TexNestedGroupsAndMacros", "\\patterns{a1b {c1d} \\n{e1f} \\c g1h}",
                   PatternSetFormat::texPatterns, {"a1b", "c1d", "e1f", "g1h"},
                   {{"patterns with backslash (a TeX command) (U+005C)", 2}}},
        ImportCase{"Dictionary",
                   "ISO8859-1\n% comment\n# comment\nLEFTHYPHENMIN 2\n\xE4" "1b\n  A1B  \r\n"
                   "ab1c/a=b,1,1\nNOHYPHEN -,'\n1-1\nzypriotisch\n",
                   PatternSetFormat::hyphenDictionary, {"\xE4" "1b", "a1b"},
                   {{"keyword lines LEFTHYPHENMIN", 1},
                    {"non-standard entries (with /)", 1},
                    {"keyword lines NOHYPHEN", 1},
                    {"patterns with hyphen (U+002D)", 1},
                    {"patterns without any priority (they change nothing)", 1}}},
        // Of two levels only the hyphenation level, after NEXTLEVEL, is read.
        ImportCase{"DictionaryOfTwoLevels",
                   "ISO8859-1\nLEFTHYPHENMIN 2\n1fort1\n% the compound level ends\nNEXTLEVEL\nt1s\n  S1C  \r\n",
                   PatternSetFormat::hyphenDictionary, {"t1s", "s1c"}, {}, 0, 1},
        ImportCase{"DictionaryUtf8", "UTF-8\n\xC3\xA4" "1b\n\xC3\xA7" "1a\n", PatternSetFormat::hyphenDictionary,
                   {"\xE4" "1b"}, {{"patterns with \xC3\xA7 (U+00E7)", 1}}},
        ImportCase{"DictionaryIso8859x15", "ISO8859-15\n\xE4" "1b\n\xA8" "1a\n", PatternSetFormat::hyphenDictionary,
                   {"\xE4" "1b"}, {{"patterns with \xC5\xA1 (U+0161)", 1}}},
        ImportCase{"ListUtf8", ".ab3a\n\xC3\xA4" "1b\r\n\xC3\xA8" "1a\nl'1a  \xE1\xBA\x9E" "1c\n",
                   PatternSetFormat::patternList, {".ab3a", "\xE4" "1b", "\xDF" "1c"},
                   {{withE, 1}, {"patterns with apostrophe (U+0027)", 1}}},
        ImportCase{"ListLatin1", ".ab3a\n\xE4" "1b\n", PatternSetFormat::patternList, {".ab3a", "\xE4" "1b"}, {}, 0,
                   1},
        // Liang takes the highest priority of every gap over all matches, so
        // in a TeX file or a dictionary two patterns with the same letters
        // become one with the maxima.
        ImportCase{"SameLettersMergedInTex", "\\patterns{a1b ab3 c2d c1d e0f1 e1f}", PatternSetFormat::texPatterns,
                   {"a1b3", "c2d", "e1f1"}, {}, 3},
        ImportCase{"SameLettersMergedInADictionary", "ISO8859-1\na1b\nab3\n", PatternSetFormat::hyphenDictionary,
                   {"a1b3"}, {}, 1},
        // A list is a pattern file: the later pattern replaces the earlier
        // one, and one without priorities takes it away.
        ImportCase{"SameLettersReplacedInAList", "a1b ab3 c2d c1d e0f1 e1f z1u c1k ck", PatternSetFormat::patternList,
                   {"ab3", "c1d", "e1f", "z1u"}, {}, 0, 0, 4},
        // Past 32 bits a run keeps the parity of the number written.
        ImportCase{"CanonicalPriorities", "a012b3 a5b 1x 99999999999y 99999999990z", PatternSetFormat::patternList,
                   {"a5b", "1x", "2147483647y", "2147483646z"}, {}, 0, 0, 1},
        // Saved in UTF-16 with a byte order mark, or without one, and with
        // old Mac line ends: read as the text.
        ImportCase{"ListInUtf16LittleEndian", "\xFF\xFE" "a\0" "1\0b\0\n\0\xE4\0" "1\0" "c\0\n\0"s,
                   PatternSetFormat::patternList, {"a1b", "\xE4" "1c"}, {}, 0, 1},
        ImportCase{"ListInUtf16BigEndianWithoutMark", "\0" "a\0" "1\0b\0\n\0" "c\0" "1\0d\0\n"s,
                   PatternSetFormat::patternList, {"a1b", "c1d"}, {}, 0, 1},
        ImportCase{"TexWithCarriageReturns", "\\patterns{% comment\ra1b\r}\r", PatternSetFormat::texPatterns,
                   {"a1b"}, {}, 0, 1},
        ImportCase{"LongPatterns", longest + " a" + longest, PatternSetFormat::patternList, {longest},
                   {{"patterns longer than 1022 characters", 1}}}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST(ImportErrors, NameWhatStopsTheImport) {
  EXPECT_EQ(importPatternSet("\\patterns{a1b\n").error, "a \\patterns block is not closed");
  EXPECT_EQ(importPatternSet("% \\patterns{a1b}\n").error, "no \\patterns{...} block");
  EXPECT_EQ(importPatternSet("KOI8-R\na1b\n").error,
            "charset KOI8-R is not supported (UTF-8, ISO8859-1, ISO8859-15, cp1252)");
  EXPECT_EQ(importPatternSet("UTF-8\n\xE4" "1b\n").error,
            "the first line says UTF-8, but the file is not valid UTF-8");
  EXPECT_TRUE(importPatternSet("").patterns.empty());
}

// A file that is no text, and one whose left-out characters are ä ö ü ß as
// a DOS code page shows their bytes, are refused; white space, Ctrl-Z and
// accented letters are not.
TEST(ImportErrors, RefuseWhatIsNoTextAndWhatAConsoleMisDecoded) {
  struct Case {
    std::string bytes;  // UTF-8 but for the control characters
    int codePage;       // of the survey; 0 when none
    std::string error;  // the start of it
  };
  const std::string misdecoded = "looks mis-decoded: its ";
  const Case cases[] = {
      {"\xC3\xB5" "1b \xC3\xB7" "1c \xE2\x96\x80" "1d a1b", 850, misdecoded + "\xC3\xB5 \xC3\xB7 \xE2\x96\x80 were \xC3\xA4 \xC3\xB6 \xC3\x9F, read in code page 850"},
      {"\xCE\xA3" "1b \xE2\x81\xBF" "1c", 437, misdecoded + "\xCE\xA3 \xE2\x81\xBF were \xC3\xA4 \xC3\xBC, read in code page 437"},
      {"\xC3\xB7" "1c \xE2\x96\x80" "1d", 850, misdecoded},
      {"\xC3\xB5" "1b", 0, ""},                   // õ alone is a letter of other languages
      {"\xC3\xA9" "1b \xC3\xB7" "1c", 0, ""},        // é is no German letter shown in 850
      {"\xEF\xBB\xBF" "a1b\r\n\tc1d\f\v\x1A", 0, ""},
      {"a1b\n\x01" "c1d", 0, "is not a text file (a control character 0x01 on line 2), so it holds no patterns"},
      {"\\patterns{a1b}\n\n\x1B", 0, "is not a text file (a control character 0x1B on line 3)"},
  };
  for (const Case& c : cases) {
    MisdecodingSurvey survey;
    std::u32string text;
    ASSERT_TRUE(decodeUtf8Text(c.bytes, text));
    for (char32_t symbol : text) survey.take(symbol);
    EXPECT_EQ(survey.codePage(), c.codePage) << c.bytes;
    const std::string error = importPatternSet(c.bytes).error;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.bytes;
    EXPECT_EQ(error.empty(), c.error.empty()) << c.bytes << ": " << error;
  }
}

TEST(ImportReport, CountsEachKindAndTheResult) {
  ImportedPatternSet imported = importPatternSet("\\patterns{\xE4" "1b \xE8" "1a \xE8" "2b a1b a3b}\\hyphenation{a-b}");
  EXPECT_EQ(importReport(imported), (std::vector<std::string>{
                                        "read as TeX patterns",
                                        "not UTF-8: read as Latin-1",
                                        "patterns with \xC3\xA8 (U+00E8): 2 left out",
                                        "patterns with the same letters as an earlier one: 1 merged into it "
                                        "(highest priority in each gap)",
                                        "wrote 2 patterns and 1 exception words from \\hyphenation",
                                    }));
  EXPECT_EQ(patternFileText(imported.patterns), "\xE4" "1b\na3b\n.1000a1001b.\n");
}

TEST(LooksLikeUtf8, TellsUtf8FromLatin1) {
  EXPECT_TRUE(looksLikeUtf8("st\xC3\xA4" "1b\n"));
  EXPECT_TRUE(looksLikeUtf8("\xEF\xBB\xBF" "a1b\n"));
  EXPECT_TRUE(looksLikeUtf8("\xE2\x82\xAC"));
  EXPECT_FALSE(looksLikeUtf8("st\xE4" "1b\n"));
  EXPECT_FALSE(looksLikeUtf8("a1b\n"));
  EXPECT_FALSE(looksLikeUtf8(""));
  EXPECT_FALSE(looksLikeUtf8("\xC3"));                   // cut short
  EXPECT_FALSE(looksLikeUtf8("\xC3\xA4\xE4"));           // a stray Latin-1 byte after it
  EXPECT_FALSE(looksLikeUtf8("\xC0\xA4"));               // overlong
  EXPECT_FALSE(looksLikeUtf8("\xED\xA0\x80"));           // surrogate
  std::string builtin;
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) builtin += builtinPatterns[slot] + "\n"s;
  EXPECT_FALSE(looksLikeUtf8(builtin));
  EXPECT_TRUE(looksLikeUtf8(readFile(hyphUtf8Dir + "/hyph-de-1996.tex")));

  // Piece by piece, a character cut between two pieces, as whole.
  for (const std::string& text : {"st\xC3\xA4" "1b\n\xE2\x82\xAC\n"s, "st\xC3\xA4\xE4"s, "a\xC3"s, "\xF0\x9F\x98\x80"s}) {
    Utf8Survey survey;
    for (char c : text) survey.take(reinterpret_cast<const unsigned char*>(&c), 1);
    EXPECT_EQ(survey.looksLikeUtf8(), looksLikeUtf8(text)) << text;
  }
}

// libhyphen applies only the longest match where a pattern goes on, so a
// pattern inside another, not at its start, with a higher priority than the
// longer one has at that gap is missed there.
TEST(ImportReport, CountsTheDictionaryPatternsNotClosedUnderSubstrings) {
  ImportedPatternSet imported = importPatternSet("ISO8859-1\nab1c\n2b\na3b\nxy1z\n1x\n");
  EXPECT_EQ(imported.notClosedCount, 1u);  // ab1c lacks 2b; a3b and xy1z are closed
  EXPECT_EQ(importReport(imported).back(),
            "WARNING: 1 patterns are not closed under substrings (a shorter pattern inside one has a higher priority "
            "at the same gap); libhyphen applies only the longest match at each position, the plug-in every match, "
            "so the breaks of words they match will differ from libhyphen's");
  EXPECT_EQ(importPatternSet("ISO8859-1\nab1c\na1b\n").notClosedCount, 0u);
}

// ---------------------------------------------------------------------------
// Reference: Liang's method written out plainly, on code points. Every
// pattern is kept as written (no merging, nothing left out); a gap takes the
// highest value of every pattern that matches the framed word anywhere.

using Letters = std::u32string;

struct ReferenceSet {
  std::multimap<Letters, std::vector<int>> patterns;

  void add(const Letters& pattern) {
    Letters letters;
    std::vector<int> values(1, 0);
    for (char32_t c : pattern) {
      if (c >= '0' && c <= '9') {
        values.back() = values.back() * 10 + static_cast<int>(c - '0');
      } else {
        letters += (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
        values.push_back(0);
      }
    }
    patterns.emplace(letters, values);
  }

  // The word with '+' at every break, at least two letters on either side.
  std::u32string hyphenate(const Letters& word) const {
    Letters framed = U".";
    for (char32_t c : word) framed += (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    framed += U".";
    std::vector<int> gaps(framed.size() + 1, 0);
    for (std::size_t start = 0; start < framed.size(); ++start) {
      for (std::size_t length = 1; start + length <= framed.size(); ++length) {
        auto [first, last] = patterns.equal_range(framed.substr(start, length));
        for (auto it = first; it != last; ++it) {
          for (std::size_t k = 0; k < it->second.size(); ++k) gaps[start + k] = std::max(gaps[start + k], it->second[k]);
        }
      }
    }
    std::u32string out;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (gaps[k + 1] % 2 == 1 && k >= 2 && word.size() - k >= 2) out += U'+';
      out += word[k];
    }
    return out;
  }
};

Letters fromUtf8(const std::string& text) {
  Letters decoded;
  EXPECT_TRUE(decodeUtf8Text(text, decoded)) << text;
  return decoded;
}

// The tokens of the \patterns block, comments stripped, as written.
std::vector<std::string> texPatterns(const std::string& tex) {
  std::vector<std::string> patterns;
  bool inside = false;
  for (std::string line : linesOf(tex)) {
    line = line.substr(0, line.find('%'));
    if (!inside) {
      inside = line.rfind("\\patterns{", 0) == 0;
      continue;
    }
    if (line == "}") break;
    for (std::size_t p = 0; p < line.size();) {
      std::size_t end = line.find_first_of(" \t\r", p);
      if (end == std::string::npos) end = line.size();
      if (end > p) patterns.push_back(line.substr(p, end - p));
      p = end + 1;
    }
  }
  return patterns;
}

ReferenceSet referenceFromTex(const std::string& tex) {
  ReferenceSet set;
  for (const std::string& pattern : texPatterns(tex)) set.add(fromUtf8(pattern));
  return set;
}

// hyph-utf8's plain list of a set (its txt/ folder): one pattern a line.
std::string patternListOf(const std::vector<std::string>& patterns) {
  std::string list;
  for (const std::string& pattern : patterns) list += pattern + "\n";
  return list;
}

// hyph-utf8's pTeX file of a set (its ptex/ folder): the EC encoding named
// in a comment, each letter beyond ASCII its EC code written ^^xx. EC has ß
// at 0xFF; the other letters of the German sets sit where Latin-1 has them.
std::string ptexFileOf(const std::vector<std::string>& patterns) {
  const char* hex = "0123456789abcdef";
  std::string file = "% encoding: ec\n\\patterns{\n";
  for (const std::string& pattern : patterns) {
    for (char32_t c : fromUtf8(pattern)) {
      const std::uint32_t code = c == U'\u00DF' ? 0xFF : static_cast<std::uint32_t>(c);
      EXPECT_LT(code, 0x100u) << pattern;
      if (code < 0x80) {
        file += static_cast<char>(code);
      } else {
        file += "^^";
        file += hex[(code >> 4) & 0xF];
        file += hex[code & 0xF];
      }
    }
    file += '\n';
  }
  return file + "}\n";
}

// A trie built from the pattern file through the engine's file source.
OwnedTrie trieFromFile(const std::string& path) { return testing::fileTrieOf(path); }

std::string engineHyphenated(const PatternTrie& trie, const std::string& latin1Word) {
  std::string framed = "." + latin1Word + ".";
  std::vector<char> room(2 * latin1Word.size() + 1, '\0');
  OutputText output{room.data(), 0};
  hyphenateWord(output, trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
  return std::string(output.bytes, output.length);
}

std::string shownLatin1(const std::string& latin1) {
  std::string utf8;
  for (char c : latin1) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// Every 50th word of ngerman, hyphenated by the engine with the imported file
// and by the reference with the original patterns. Words with letters that
// the plug-in does not count as word letters (é, ñ) are passed over.
void expectSameAsReference(const std::string& importedPath, const ReferenceSet& reference) {
  const OwnedTrie trie = trieFromFile(importedPath);
  std::size_t compared = 0, differing = 0;
  std::vector<std::string> words = linesOf(readFile(SYLLABIX_NGERMAN_WORDS));
  ASSERT_GT(words.size(), 100000u) << testing::missingData(testing::ngermanWords);
  for (std::size_t i = 0; i < words.size(); i += 50) {
    Letters word = fromUtf8(words[i]);
    std::string latin1;
    for (char32_t c : word) {
      if (c < 0x100 && isWordChar(static_cast<unsigned char>(c))) latin1 += static_cast<char>(c);
    }
    if (latin1.size() != word.size() || latin1.empty()) continue;
    std::string expected;
    for (char32_t c : reference.hyphenate(word)) expected += static_cast<char>(c);
    ++compared;
    if (engineHyphenated(*trie, latin1) != expected && ++differing <= 10) {
      ADD_FAILURE() << words[i] << ": engine " << shownLatin1(engineHyphenated(*trie, latin1)) << ", reference "
                    << shownLatin1(expected);
    }
  }
  EXPECT_GT(compared, 7000u);
  EXPECT_EQ(differing, 0u);
}

class GermanSets : public EngineTest {};

TEST_F(GermanSets, Reformed1996TexImportsAndHyphenatesAsLiang) {
  const std::string tex = readFile(hyphUtf8Dir + "/hyph-de-1996.tex");
  ASSERT_FALSE(tex.empty()) << hyphUtf8Dir;
  ImportedPatternSet imported = importPatternSet(tex);
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.format, PatternSetFormat::texPatterns);
  ReferenceSet reference = referenceFromTex(tex);

  // Every pattern of the block is written, left out or merged.
  std::size_t leftOut = 0;
  for (const LeftOutKind& kind : imported.leftOut) {
    EXPECT_EQ(kind.what.rfind("patterns with ", 0), 0u) << kind.what;
    leftOut += kind.count;
  }
  EXPECT_GT(imported.patterns.size(), 34000u);
  EXPECT_EQ(imported.patterns.size() + leftOut + imported.mergedCount, reference.patterns.size());

  std::string path = writeTempFile("de-1996.pat", patternFileText(imported.patterns));
  expectSameAsReference(path, reference);
  EXPECT_TRUE(capture.messages().empty()) << capture.messages().front();

  // The same set as a plain list.
  ImportedPatternSet fromList = importPatternSet(patternListOf(texPatterns(tex)));
  EXPECT_EQ(fromList.format, PatternSetFormat::patternList);
  EXPECT_EQ(fromList.patterns, imported.patterns);
}

TEST_F(GermanSets, PtexFileWithCaretEscapesReadsAsEc) {
  const std::string tex = readFile(hyphUtf8Dir + "/hyph-de-1996.tex");
  ImportedPatternSet imported = importPatternSet(ptexFileOf(texPatterns(tex)));
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.patterns, importPatternSet(tex).patterns);
  EXPECT_NE(std::find(imported.patterns.begin(), imported.patterns.end(), ".bu\xDF" "3"), imported.patterns.end());
  for (const LeftOutKind& kind : imported.leftOut) {
    EXPECT_EQ(kind.what.find("\xC3\xBF"), std::string::npos) << "ÿ where EC means ß: " << kind.what;
  }
}

TEST_F(GermanSets, OfficeDictionaryImportsAndHyphenatesAsLiang) {
  const std::string dic = readFile(SYLLABIX_HYPHEN_DE_DIC);
  ASSERT_FALSE(dic.empty()) << testing::missingData(testing::hyphenDeDictionary);
  ImportedPatternSet imported = importPatternSet(dic);
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.format, PatternSetFormat::hyphenDictionary);

  ReferenceSet reference;
  std::vector<std::string> lines = linesOf(dic);
  // The hyphenation level: the lines after NEXTLEVEL.
  const std::size_t nextLevel = std::find(lines.begin(), lines.end(), "NEXTLEVEL") - lines.begin();
  ASSERT_LT(nextLevel, lines.size());
  for (std::size_t i = nextLevel + 1; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, lines[i].find_first_of(" \t\r"));
    if (line.empty() || line[0] == '#' || line[0] == '%' || line.find('/') != std::string::npos) continue;
    if (line == "LEFTHYPHENMIN" || line == "RIGHTHYPHENMIN" || line == "COMPOUNDLEFTHYPHENMIN" ||
        line == "COMPOUNDRIGHTHYPHENMIN" || line == "NOHYPHEN" || line == "NEXTLEVEL") {
      continue;
    }
    Letters pattern;
    for (char c : line) pattern += static_cast<unsigned char>(c);
    reference.add(pattern);
  }
  std::string path = writeTempFile("de-dic.pat", patternFileText(imported.patterns));
  expectSameAsReference(path, reference);
  EXPECT_TRUE(capture.messages().empty()) << capture.messages().front();
}

}  // namespace
}  // namespace syllabix
