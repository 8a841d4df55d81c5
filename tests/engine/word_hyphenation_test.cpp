#include "engine/word_hyphenation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::hyphenatedWord;
using testing::trieOf;
using testing::withoutHyphens;

struct WordCase {
  std::vector<std::string> patterns;
  int leftMin;
  int rightMin;
  const char* expected;  // the word with '+' at every break
};

class WordHyphenation : public EngineTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordHyphenation, BreaksAtOddGapsWithinTheMinimums) {
  const WordCase& c = GetParam();
  std::string word = withoutHyphens(c.expected);
  EXPECT_EQ(hyphenatedWord(c.patterns, word, c.leftMin, c.rightMin), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Banana, WordHyphenation,
    ::testing::Values(WordCase{{"a1n"}, 2, 2, "ba+na+na"}, WordCase{{"a1n", "a2na."}, 2, 2, "ba+nana"},
                      WordCase{{"a13n"}, 2, 2, "ba+na+na"}, WordCase{{"a12n"}, 2, 2, "banana"},
                      WordCase{{"a1n", "a2n"}, 2, 2, "banana"}, WordCase{{"a2n", "a1n"}, 2, 2, "ba+na+na"},
                      WordCase{{"a1n"}, 3, 2, "bana+na"}, WordCase{{"a1n"}, 2, 3, "ba+nana"},
                      WordCase{{"a1n"}, 100, 2, "banana"}, WordCase{{"a1n", ".1b"}, 0, 2, "ba+na+na"},
                      WordCase{{"a1n", ".1b"}, 1, 2, "ba+na+na"}, WordCase{{"a1n", "a1."}, 2, 0, "ba+na+na"},
                      WordCase{{"nan1a"}, 2, 2, "banana"}, WordCase{{"nan1a"}, 2, 1, "banan+a"},
                      WordCase{{"1"}, 2, 2, "ba+n+a+na"}, WordCase{{"1"}, -5, -5, "b+a+n+a+n+a"},
                      WordCase{{"1", ""}, 2, 2, "banana"}, WordCase{{"b1an", "an4a"}, 2, 2, "banana"},
                      // The whole 32-bit range of the minimums is plain signed comparison.
                      WordCase{{"1"}, INT32_MIN, INT32_MIN, "b+a+n+a+n+a"},
                      WordCase{{"1"}, INT32_MAX, 1, "banana"}, WordCase{{"1"}, 0, INT32_MAX, "banana"}));

INSTANTIATE_TEST_SUITE_P(
    CaseAndShortWords, WordHyphenation,
    ::testing::Values(WordCase{{"a1n"}, 2, 2, "Ba+na+na"}, WordCase{{"r1g"}, 2, 2, "\xC4R+GER"},
                      WordCase{{"r1g"}, 2, 2, "\xC4r+ger"}, WordCase{{"\xE4" "1r"}, 1, 2, "\xC4+RGER"},
                      WordCase{{"1"}, 0, 1, "a"}, WordCase{{"1"}, 0, 2, "a"}, WordCase{{"1"}, 2, 2, "abc"}));

// The walks go three starts at a time and the rest one by one, on nodes of
// either width: words of 1 to 8 letters, walks of every depth, walks that
// end at a byte outside the alphabet, and the root's record at every start.
TEST_F(EngineTest, EveryStartIsMatchedOnBothNodeWidths) {
  struct Case {
    std::vector<std::string> patterns;
    const char* expected;
  };
  const std::vector<std::string> pairs = {"a1b", "b1c", "c1d", "d1e", "e1f", "f1g", "g1h"};
  const std::vector<Case> cases = {
      {{"1"}, "a"}, {{"1"}, "a+b"}, {{"1"}, "a+b+c"}, {{"1"}, "a+b+c+d"}, {{"1"}, "a+b+c+d+e"},
      {pairs, "a+b+c+d+e+f"}, {pairs, "a+b+c+d+e+f+g"}, {pairs, "a+b+c+d+e+f+g+h"},
      {{"bcdefg3h", "2g"}, "abcdefg+h"}, {{".abcdefgh.1"}, "abcdefgh"}, {{".abcdefgh1."}, "abcdefgh"},
      {{"abcdefg1h."}, "abcdefg+h"}, {{"b1b"}, "ab-bc"}, {{"1"}, "a+b+-+b+c"}, {{"b1c", "2bc"}, "abcabc"},
  };
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    for (const Case& c : cases) {
      hyphenationSettings.leftMin = 1;
      hyphenationSettings.rightMin = 1;
      PatternTrie* trie = trieOf(c.patterns, width);
      const std::string framed = "." + withoutHyphens(c.expected) + ".";
      std::vector<char> room(2 * framed.size() + 1, '\0');
      OutputText output{room.data(), 0};
      hyphenateWord(output, *trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
      freeTrie(trie);
      EXPECT_EQ(std::string(output.bytes, output.length), c.expected)
          << (width == NodeWidth::narrow ? "narrow" : "wide");
    }
  }
}

TEST_F(EngineTest, WordsAreAppendedToTheOutput) {
  PatternTrie* trie = trieOf({});
  char room[16] = {};
  OutputText output{room, 0};
  hyphenateWord(output, *trie, ".ab.", wordStyleOf(hyphenationSettings), moduleSink());
  hyphenateWord(output, *trie, "..", wordStyleOf(hyphenationSettings), moduleSink());
  hyphenateWord(output, *trie, ".cd.", wordStyleOf(hyphenationSettings), moduleSink());
  EXPECT_STREQ(room, "abcd");
  EXPECT_EQ(output.length, 4u);
  freeTrie(trie);
}

TEST_F(EngineTest, HyphenCharacterIsTheSetting) {
  EXPECT_EQ(hyphenatedWord({"a1n"}, "banana", 2, 2, '\xAD'), "ba\xADna\xADna");
}

// Past the stack buffer the priorities come from the heap; refused, the word
// goes out whole.
TEST_F(EngineTest, LongWordPrioritiesFromTheHeapAndWithoutThem) {
  std::string word;
  for (int i = 0; i < 200; ++i) word += "ban";
  std::string expected = "ba";
  for (int i = 1; i < 200; ++i) expected += "n+ba";
  expected += "n";
  EXPECT_EQ(hyphenatedWord({"n1b"}, word), expected);

  PatternTrie* trie = trieOf({"n1b"});
  std::string framed = "." + word + ".";
  std::vector<char> room(2 * word.size() + 1);
  OutputText output{room.data(), 0};
  failHeapRequest(1);
  hyphenateWord(output, *trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
  failHeapRequest(0);
  freeTrie(trie);
  EXPECT_EQ(std::string(output.bytes, output.length), word);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Error: out of memory"});
}

}  // namespace
}  // namespace syllabix
