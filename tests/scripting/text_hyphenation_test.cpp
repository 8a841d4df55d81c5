// hyphenateText: the walk over a text with a pattern file or the built-in
// set, its result codes, what it leaves behind, its refusals when storage
// runs out, and one property over real German text (Debian's fortunes-de):
// deleting every inserted hyphen character gives the text back.
//
// Not tested: the refusal of a text too long to double. No object holds
// more than PTRDIFF_MAX - 1 characters, which always double within size_t;
// g++ takes that bound for strlen and drops the refusal as dead code, on
// -m32 too.
#include "scripting/text_hyphenation.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/module_heap.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_file.h"
#include "engine/pattern_sources.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/heap_checks.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::withoutHyphens;
using testing::writeTempFile;

class TextHyphenationTest : public EngineTest {};

void usePatternFile(const std::string& path) {
  std::snprintf(hyphenationSettings.patternFilePath, patternFilePathCapacity, "%s", path.c_str());
}

// The text hyphenated as a std::string, or the result code as "code N".
std::string hyphenated(const std::string& text) {
  TextHyphenation result = hyphenateText(text.c_str());
  if (result.resultCode != 0) return "code " + std::to_string(result.resultCode);
  EXPECT_EQ(result.length, std::strlen(result.text));
  std::string output(result.text, result.length);
  releaseBlock(result.text);
  return output;
}

struct TextCase {
  const char* name;
  std::string patternFile;
  std::string expected;  // the input is this without its hyphen characters
  char hyphen = '+';
  std::int32_t leftMin = 2;
  std::int32_t rightMin = 2;
};

class TextWalk : public EngineTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextWalk, CopiesSeparatorsAndHyphenatesEachFramedWord) {
  const TextCase& c = GetParam();
  usePatternFile(writeTempFile("patterns.txt", c.patternFile));
  hyphenationSettings.hyphenChar = c.hyphen;
  hyphenationSettings.leftMin = c.leftMin;
  hyphenationSettings.rightMin = c.rightMin;
  EXPECT_EQ(hyphenated(withoutHyphens(c.expected, c.hyphen)), c.expected);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_TRUE(noFileLeftOpen());
}

const std::string nd = "n1d\n";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TextWalk,
    ::testing::Values(
        TextCase{"RightMinKeepsUndWhole", nd, "Kin+der und Hun+de."},
        TextCase{"MatchingFoldsCaseOutputKeepsIt", nd, "KIN+DER"},
        TextCase{"UmlautIsAWordLetter", nd, "B\xFCn+del"},
        TextCase{"HyphenMinusIsASeparator", nd, "Kin+der-Hun+de"},
        TextCase{"DigitIsASeparator", nd, "Kin+der2Kin+der"},
        TextCase{"AccentedLetterIsASeparator", nd, "Kin\xE9" "der"},
        TextCase{"OneLetterWordsAndFullStops", nd, "z.B. Rin+de"},
        TextCase{"HyphenCharacter", nd, "Kin-der", '-'},
        TextCase{"LeftMinFour", nd, "Kinder", '+', 4},
        TextCase{"MinimumsOne", nd, "un+d", '+', 1, 1},
        TextCase{"PunctuationOnly", nd, "... ?!"},
        TextCase{"SpacesOnly", nd, "   "},
        TextCase{"DigitsOnly", nd, "2024 42"},
        TextCase{"LineBreaksOnly", nd, "\n\r\n\n"},
        TextCase{"OneLetter", nd, "a"},
        TextCase{"WordEndPattern", "1de.\n", "Hun+de"},
        TextCase{"WordEndPatternEveryWord", "1de.\n", "Hun+de und Hun+de"},
        TextCase{"LastWordIsFramedToo", "1de.\n", "Hun+de."},
        TextCase{"EmptyPatternFile", "", "Kinder und Hunde"},
        TextCase{"EvenPriorityWins", "n1d\nin2d\n", "Kinder"},
        TextCase{"EvenPriorityOnlyWhereItMatches", "n1d\nin2d\n", "Hun+de"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(TextHyphenationTest, EmptyTextEndsTheCallBeforeAnythingElse) {
  for (const std::string& path : {std::string(), std::string("/nonexistent/patterns.txt")}) {
    usePatternFile(path);
    capture.clear();
    const std::uint64_t requests = moduleHeapStats().requests;
    TextHyphenation result = hyphenateText("");
    EXPECT_EQ(result.resultCode, resultEmptyText);
    EXPECT_EQ(result.text, nullptr);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{messageTextIsEmpty});
    EXPECT_EQ(moduleHeapStats().requests, requests);
  }
}

TEST_F(TextHyphenationTest, UnreadablePatternFileIsReportedEvenForATextWithoutLetters) {
  const std::string directory = std::filesystem::path(writeTempFile("x", "")).parent_path().string();
  for (const std::string& path : {std::string("/nonexistent/patterns.txt"), directory}) {
    usePatternFile(path);
    for (const char* text : {"... ?!", "Kinder"}) {
      capture.clear();
      TextHyphenation result = hyphenateText(text);
      EXPECT_EQ(result.resultCode, resultPatternFileUnreadable) << path << " " << text;
      EXPECT_EQ(result.text, nullptr);
      EXPECT_EQ(capture.messages(), std::vector<std::string>{messageCantOpenPatternFile});
      EXPECT_TRUE(noFileLeftOpen());
    }
  }
}

// Only a regular file (or a link to one) opens: /dev/zero would never end,
// and a pipe without a writer would hold the opening for ever.
TEST_F(TextHyphenationTest, OnlyARegularFileOpensAsAPatternFile) {
  namespace fs = std::filesystem;
  const std::string file = writeTempFile("patterns.txt", "n1d\n");
  const std::string pipe = file + ".pipe";
  const std::string link = file + ".link";
  fs::remove(pipe);
  fs::remove(link);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(file, link);
  for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/null"), pipe,
                                  fs::path(file).parent_path().string()}) {
    std::FILE* opened = openPatternFile(path.c_str());
    EXPECT_EQ(opened, nullptr) << path;
    if (opened != nullptr) std::fclose(opened);
  }
  for (const std::string& path : {file, link}) {
    std::FILE* opened = openPatternFile(path.c_str());
    EXPECT_NE(opened, nullptr) << path;
    if (opened != nullptr) std::fclose(opened);
  }
}

// Nothing survives a call: the second one opens the file afresh and reads
// what it holds by then.
TEST_F(TextHyphenationTest, EveryCallBuildsAFreshTrieFromTheFile) {
  const std::string path = writeTempFile("patterns.txt", "n1d\n");
  usePatternFile(path);
  EXPECT_EQ(hyphenated("Kinder und Hunde"), "Kin+der und Hun+de");
  EXPECT_TRUE(noFileLeftOpen());
  EXPECT_EQ(hyphenated("Kinder und Hunde"), "Kin+der und Hun+de");
  EXPECT_TRUE(noFileLeftOpen());

  writeTempFile("patterns.txt", "in2d\n1de.\n");
  EXPECT_EQ(hyphenated("Kinder und Hunde"), "Kinder und Hun+de");
  EXPECT_TRUE(capture.messages().empty());
}

std::vector<std::string> fortunesInLatin1() {
  std::vector<std::string> texts;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(SYLLABIX_FORTUNES_DIR, error)) {
    if (entry.path().extension() == ".u8") {
      texts.push_back(testing::utf8ToLatin1(testing::readFile(entry.path().string())));
    }
  }
  return texts;
}

// Deleting every inserted hyphen character gives the text back byte for
// byte, and every one stands between two letters of a word.
TEST_F(TextHyphenationTest, RealTextComesBackWhenTheHyphensAreDeleted) {
  std::vector<std::string> texts = fortunesInLatin1();
  ASSERT_GE(texts.size(), 20u) << testing::missingData(testing::germanFortunes);
  // A hyphen character that the texts never hold.
  bool used[256] = {};
  for (const std::string& text : texts) {
    for (char c : text) used[static_cast<unsigned char>(c)] = true;
  }
  char hyphen = 0;
  for (unsigned char c : {0xADu, 0x7Eu, 0x01u}) {
    if (!used[c]) {
      hyphen = static_cast<char>(c);
      break;
    }
  }
  ASSERT_NE(hyphen, 0);
  hyphenationSettings.hyphenChar = hyphen;

  std::size_t breaks = 0;
  for (const std::string& text : texts) {
    const std::string output = hyphenated(text);
    ASSERT_EQ(withoutHyphens(output, hyphen), text);
    for (std::size_t k = 0; k < output.size(); ++k) {
      if (output[k] != hyphen) continue;
      ++breaks;
      ASSERT_TRUE(k > 0 && k + 1 < output.size() && isWordChar(static_cast<unsigned char>(output[k - 1])) &&
                  isWordChar(static_cast<unsigned char>(output[k + 1])))
          << "break at " << k;
    }
  }
  EXPECT_GT(breaks, 100000u);
  EXPECT_TRUE(capture.messages().empty());
}

// Each request in turn refused, alone or with every later one: the call
// answers a text or textOutOfMemory, shows "Error: out of memory", and
// leaves no block behind. A long word takes its priorities from the heap.
TEST_F(TextHyphenationTest, RefusedStorageEndsOrDegradesTheCallWithoutLeaks) {
  const std::string text = "Silbentrennung " + std::string(300, 'a') + " Donaudampfschiffahrt.";
  const std::string path = writeTempFile("patterns.txt", "n1d\n1de.\na1n\n");
  for (bool fromFile : {false, true}) {
    usePatternFile(fromFile ? path : "");
    for (bool failAll : {false, true}) {
      const auto hyphenate = [&] {
        capture.clear();
        return hyphenateText(text.c_str());
      };
      testing::refuseEachRequest(hyphenate, [&](const TextHyphenation& result, testing::RefusedRequest request) {
        const std::uint64_t refused = request.number;
        if (result.resultCode == 0) {
          EXPECT_EQ(withoutHyphens(std::string(result.text, result.length)), text) << refused;
          releaseBlock(result.text);
        } else {
          EXPECT_EQ(result.resultCode, textOutOfMemory) << refused;
          EXPECT_EQ(result.text, nullptr);
        }
        EXPECT_TRUE(noFileLeftOpen());
        if (!request.reached) {
          EXPECT_EQ(result.resultCode, 0);
          EXPECT_TRUE(capture.messages().empty());
          return;
        }
        ASSERT_FALSE(capture.messages().empty());
        EXPECT_EQ(capture.messages().front(), messageOutOfMemory) << refused;
      }, failAll);
    }
  }
}

// The text as the trie walks it, whatever its length.
std::string trieWalked(const std::string& text) {
  TrieBuild built = buildCallTrie(hyphenationSettings.patternFilePath, moduleSink());
  std::vector<char> room(2 * text.size() + 1);
  std::vector<char> frame(text.size() + 3);
  OutputText output{room.data(), 0};
  hyphenateWords(output, *built.trie, text.data(), text.size(), frame.data(), text.size(),
                 wordStyleOf(hyphenationSettings), moduleSink());
  freeTrie(built.trie);
  return std::string(output.bytes, output.length);
}

// A text from automatonTextBytes on is walked by the automaton: byte for
// byte the trie walk's text, with either set, just above and below the
// threshold and with words past the last window. Each request refused in
// turn: the automaton's refused, the trie walks the text with no message
// and the same bytes; any other refusal ends or degrades the call as for a
// short text, with the one message. No block is left behind either way.
TEST_F(TextHyphenationTest, LongTextsTakeTheAutomatonAndFallBackToTheTrie) {
  std::string text;
  for (const std::string& fortune : fortunesInLatin1()) {
    text += fortune;
    if (text.size() > automatonTextBytes + 4096) break;
  }
  ASSERT_GT(text.size(), automatonTextBytes) << testing::missingData(testing::germanFortunes);
  text += " Donaudampfschiffahrtsgesellschaftskapit\xE4nsm\xFCtze " + std::string(300, 'a') + ".";
  const std::string path = writeTempFile("patterns.txt", "n1d\n1de.\na1n\nsch3\n2ft\n");
  for (bool fromFile : {false, true}) {
    usePatternFile(fromFile ? path : "");
    for (std::size_t length : {text.size(), static_cast<std::size_t>(automatonTextBytes),
                               static_cast<std::size_t>(automatonTextBytes - 1)}) {
      const std::string part = text.substr(text.size() - length);
      EXPECT_EQ(hyphenated(part), trieWalked(part)) << length;
    }
    const std::string expected = trieWalked(text);
    int silentFallbacks = 0;
    for (std::uint64_t refused = 1;; ++refused) {
      const ModuleHeapStats before = moduleHeapStats();
      capture.clear();
      failHeapRequest(refused);
      TextHyphenation result = hyphenateText(text.c_str());
      const bool refusedOne = moduleHeapStats().requests - before.requests >= refused;
      failHeapRequest(0);
      if (result.resultCode == 0) {
        const std::string output(result.text, result.length);
        if (capture.messages().empty()) {
          EXPECT_EQ(output, expected) << refused;
          silentFallbacks += refusedOne ? 1 : 0;
        } else {
          EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << refused;
          EXPECT_EQ(withoutHyphens(output), text) << refused;
        }
        releaseBlock(result.text);
      } else {
        EXPECT_EQ(result.resultCode, textOutOfMemory) << refused;
        EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << refused;
      }
      EXPECT_TRUE(noFileLeftOpen());
      EXPECT_EQ(moduleHeapStats().liveBlocks, before.liveBlocks) << "request " << refused;
      EXPECT_EQ(moduleHeapStats().liveBytes, before.liveBytes) << "request " << refused;
      if (!refusedOne) break;
    }
    EXPECT_GE(silentFallbacks, 3) << fromFile;
  }
}

TEST_F(TextHyphenationTest, BuiltinSetHyphenatesAText) {
  TextHyphenation result = hyphenateText("Silbentrennung, bitte.");
  ASSERT_EQ(result.resultCode, 0);
  EXPECT_STREQ(result.text, "Sil+ben+tren+nung, bit+te.");
  releaseBlock(result.text);
}

}  // namespace
}  // namespace syllabix
