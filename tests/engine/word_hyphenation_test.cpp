/*
 * Checks where words are broken by patterns whose digits set priorities between letters, an odd
 * priority being a break and an even one none. Words take two routes: hyphenateWord appends the
 * text with its hyphens, while findBreaks fills one flag per gap, and the first tests compare both
 * on the same cases. Later tests turn to long words, refused heap requests, threads sharing a
 * trie, and patterns that bring their own letters. A test builds its trie before it makes heap
 * requests fail, and frees the trie itself at the end.
 */
#include "engine/word_hyphenation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/alphabet.h"
#include "engine/builtin_patterns.h"
#include "engine/pattern_sources.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_data.h"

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

// The flags of a word with '+' at its breaks: flag k for a break after k
// letters.
std::vector<unsigned char> flagsOf(const std::string& hyphenated) {
  // Entry 0 is the gap before the first letter, so the result has one entry more than the word has
  // letters. For "ba+na", b and a leave {0,0,0}, the '+' sets the last entry, and n and a give
  // {0,0,1,0,0}.
  std::vector<unsigned char> flags(1, 0);
  for (char c : hyphenated) {
    if (c == '+') {
      flags.back() = 1;
    } else {
      flags.push_back(0);
    }
  }
  return flags;
}

// The breaks as flags, from findBreaks.
std::vector<unsigned char> foundBreaks(const PatternTrie& trie, const std::string& word, Minimums minimums,
                                       WordScratch scratch = {nullptr, 0}) {
  // The dots mark the word's two ends, which lets patterns such as "a2na." match only there. The
  // size passed on counts both dots.
  const std::string framed = "." + word + ".";
  // The filler 7 is neither flag value, so an entry that findBreaks left unwritten would fail the
  // comparison.
  std::vector<unsigned char> breaks(word.size() + 1, 7);
  EXPECT_EQ(findBreaks(trie, reinterpret_cast<const unsigned char*>(framed.data()), framed.size(), minimums,
                       breaks.data(), scratch),
            BreakOutcome::found);
  return breaks;
}

TEST_P(WordHyphenation, BreaksAtOddGapsWithinTheMinimums) {
  const WordCase& c = GetParam();
  std::string word = withoutHyphens(c.expected);
  EXPECT_EQ(hyphenatedWord(c.patterns, word, c.leftMin, c.rightMin), c.expected);
  PatternTrie* trie = trieOf(c.patterns);
  EXPECT_EQ(foundBreaks(*trie, word, {c.leftMin, c.rightMin}), flagsOf(c.expected));
  freeTrie(trie);
}

// In "banana", "a1n" puts 1 at gaps 2 and 4, giving "ba+na+na"; adding "a2na." raises gap 4 to 2,
// which is even, so only gap 2 breaks. Of two patterns with the same letters the later one counts,
// not the higher digit, so "a1n" and "a2n" give different words in either order. "nan1a" points at
// gap 5, which leaves one letter and so needs a right minimum of 1. Zero or negative minimums
// still give no break before the first letter or after the last.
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

// Lower-case patterns match upper-case letters, and the output keeps the case of the input. The
// literal "\xE4" "1r" is split because a hex escape would otherwise take the digit 1 as its own.
// "abc" has no gap with two letters on both sides.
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
  // Each pair supplies exactly one break, so a start that was skipped would lose its own '+'.
  const std::vector<std::string> pairs = {"a1b", "b1c", "c1d", "d1e", "e1f", "f1g", "g1h"};
  // In "abcdefgh", "2g" puts 2 at gap 6 and "bcdefg3h" puts 3 at gap 7, so only the latter breaks.
  // "b1b" finds nothing in "ab-bc" because the '-' lies between the letters, while "1" still
  // applies next to it. "2bc" has the letters of "b1c" and comes later, so its digits replace the
  // 1.
  const std::vector<Case> cases = {
      {{"1"}, "a"}, {{"1"}, "a+b"}, {{"1"}, "a+b+c"}, {{"1"}, "a+b+c+d"}, {{"1"}, "a+b+c+d+e"},
      {pairs, "a+b+c+d+e+f"}, {pairs, "a+b+c+d+e+f+g"}, {pairs, "a+b+c+d+e+f+g+h"},
      {{"bcdefg3h", "2g"}, "abcdefg+h"}, {{".abcdefgh.1"}, "abcdefgh"}, {{".abcdefgh1."}, "abcdefgh"},
      {{"abcdefg1h."}, "abcdefg+h"}, {{"b1b"}, "ab-bc"}, {{"1"}, "a+b+-+b+c"}, {{"b1c", "2bc"}, "abcabc"},
  };
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    for (const Case& c : cases) {
      // Minimums of 1 allow a break at every inner gap. They must be set before wordStyleOf reads
      // the settings below.
      hyphenationSettings.leftMin = 1;
      hyphenationSettings.rightMin = 1;
      PatternTrie* trie = trieOf(c.patterns, width);
      const std::string framed = "." + withoutHyphens(c.expected) + ".";
      // Room for a hyphen after every byte, the most a word can need.
      std::vector<char> room(2 * framed.size() + 1, '\0');
      OutputText output{room.data(), 0};
      hyphenateWord(output, *trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
      freeTrie(trie);
      EXPECT_EQ(std::string(output.bytes, output.length), c.expected)
          << (width == NodeWidth::narrow ? "narrow" : "wide");
    }
  }
}

// With no patterns the words come out unbroken, which leaves only the appending to check: the
// second call has no letters and must leave the length at 2, so that "cd" follows "ab" directly.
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
  // Starts at 1 because the first "ba" is already there: 200 syllables have 199 gaps between them,
  // each between an n and a b.
  for (int i = 1; i < 200; ++i) expected += "n+ba";
  expected += "n";
  EXPECT_EQ(hyphenatedWord({"n1b"}, word), expected);

  PatternTrie* trie = trieOf({"n1b"});
  std::string framed = "." + word + ".";
  std::vector<char> room(2 * word.size() + 1);
  OutputText output{room.data(), 0};
  // Set only once the trie is built, so that the refused request is the one for the word's
  // priorities; switched off again right after the call.
  failHeapRequest(1);
  hyphenateWord(output, *trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
  failHeapRequest(0);
  freeTrie(trie);
  EXPECT_EQ(std::string(output.bytes, output.length), word);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Error: out of memory"});
}

// A word of 65,536 letters and more: its work room from the heap, from
// the caller's scratch (no heap request), or, too small or refused, none:
// no break, outOfMemory, and no message.
TEST_F(EngineTest, LongWordBreaksWithScratchHeapOrNeither) {
  std::string word;
  while (word.size() < 70'000) word += "ban";
  // The expected flags come from the text route, so the two routes check each other on 70,002
  // letters.
  const std::vector<unsigned char> expected = flagsOf(hyphenatedWord({"n1b"}, word));
  PatternTrie* trie = trieOf({"n1b"});
  EXPECT_EQ(foundBreaks(*trie, word, {2, 2}), expected);

  // Elements of four bytes keep the scratch aligned for 32-bit values, and the extra one makes up
  // for the division rounding down.
  std::vector<std::uint32_t> scratch(wordScratchBytes(word.size()) / 4 + 1);
  const std::uint64_t requests = moduleHeapStats().requests;
  EXPECT_EQ(foundBreaks(*trie, word, {2, 2}, {scratch.data(), wordScratchBytes(word.size())}), expected);
  EXPECT_EQ(moduleHeapStats().requests, requests);

  const std::string framed = "." + word + ".";
  std::vector<unsigned char> breaks(word.size() + 1, 7);
  failHeapRequest(1);
  // One byte short, the scratch cannot be used, and the heap that would replace it refuses.
  const BreakOutcome refused = findBreaks(*trie, reinterpret_cast<const unsigned char*>(framed.data()), framed.size(),
                                          {2, 2}, breaks.data(), {scratch.data(), wordScratchBytes(word.size()) - 1});
  failHeapRequest(0);
  EXPECT_EQ(refused, BreakOutcome::outOfMemory);
  // On failure the flags are cleared, not left at 7, so a caller that reads them sees a word
  // without breaks.
  EXPECT_EQ(breaks, std::vector<unsigned char>(word.size() + 1, 0));
  EXPECT_TRUE(capture.messages().empty());
  // No letters: nothing written.
  unsigned char untouched = 7;
  EXPECT_EQ(findBreaks(*trie, reinterpret_cast<const unsigned char*>("."), 1, {2, 2}, &untouched), BreakOutcome::found);
  EXPECT_EQ(untouched, 7);
  freeTrie(trie);
}

std::vector<std::string> wordSample(std::size_t every) {
  std::vector<std::string> words;
  const std::string list = testing::utf8ToLatin1(testing::readFile(SYLLABIX_NGERMAN_WORDS));
  std::size_t start = 0;
  for (std::size_t line = 0; start < list.size(); ++line) {
    std::size_t end = list.find('\n', start);
    // A last line without a newline ends at the end of the list; start then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(start, end - start);
    // Moved on before the skip below, or a skipped line would be read again.
    start = end + 1;
    if (line % every != 0) continue;
    std::string letters;
    for (char c : word) {
      if (isWordChar(static_cast<unsigned char>(c))) letters += c;
    }
    if (!letters.empty()) words.push_back(letters);
  }
  return words;
}

// Eight threads find the breaks of the same words in one built-in trie at
// once, long words among them, and each gets what one thread alone gets.
TEST_F(EngineTest, EightThreadsShareOneTrie) {
  std::vector<std::string> words = wordSample(20);
  // Stops here if the word list is absent, since a short sample would prove little.
  ASSERT_GT(words.size(), 10'000u) << testing::missingData(testing::ngermanWords);
  words.push_back(std::string(600, 'a') + "bc" + std::string(400, 'e'));
  const TrieBuild built = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(built.outcome, TrieOutcome::built);
  auto allBreaks = [&](std::vector<std::vector<unsigned char>>& into) {
    for (const std::string& word : words) into.push_back(foundBreaks(*built.trie, word, {2, 2}));
  };
  std::vector<std::vector<unsigned char>> alone;
  allBreaks(alone);
  // All eight results exist before the first thread starts and the outer vector never grows, so
  // each thread's reference stays valid and no two threads write to the same one.
  std::vector<std::vector<std::vector<unsigned char>>> shared(8);
  std::vector<std::thread> threads;
  for (auto& breaks : shared) threads.emplace_back([&] { allBreaks(breaks); });
  for (std::thread& thread : threads) thread.join();
  // Compared only after every join. EXPECT_TRUE keeps a failure from printing the huge vectors.
  for (const auto& breaks : shared) EXPECT_TRUE(breaks == alone);
  freeTrie(built.trie);
}

// A set with its own letters: é is a symbol and a word letter, É folds to
// it, and the nodes take 63 slots; the design's letters break as before.
TEST_F(EngineTest, OwnLettersWidenTheTrie) {
  const std::string patterns = "f1\xE9\nn1d\n\xE9" "1t\n";
  const auto* bytes = reinterpret_cast<const unsigned char*>(patterns.data());
  const TrieBuild own = buildMemoryTrie(bytes, patterns.size(), Alphabet::ownLetters, moduleSink());
  const TrieBuild design = buildMemoryTrie(bytes, patterns.size(), Alphabet::design, moduleSink());
  ASSERT_EQ(own.outcome, TrieOutcome::built);
  ASSERT_EQ(design.outcome, TrieOutcome::built);
  EXPECT_EQ(own.trie->slotCount, largestAlphabet);
  EXPECT_EQ(design.trie->slotCount, alphabetSize);
  EXPECT_EQ(own.trie->letters.symbolCount, 32u);
  // The design's alphabet has no é, so of the three patterns only "n1d" gives it a record.
  EXPECT_EQ(own.trie->recordCount, 3u);
  EXPECT_EQ(design.trie->recordCount, 1u);
  EXPECT_EQ(testing::hyphenatedBy(*own.trie, "Caf\xE9", 1, 1), "Caf+\xE9");
  // Both é patterns match through the folded É: "f1é" breaks at gap 3 and "é1t" at gap 4.
  EXPECT_EQ(testing::hyphenatedBy(*own.trie, "CAF\xC9TE", 1, 1), "CAF+\xC9+TE");
  EXPECT_EQ(testing::hyphenatedBy(*own.trie, "Kinder"), testing::hyphenatedBy(*design.trie, "Kinder"));
  EXPECT_EQ(own.trie->letters.isLetter[0xC9], 1);
  EXPECT_EQ(design.trie->letters.isLetter[0xC9], 0);
  freeTrie(own.trie);
  freeTrie(design.trie);
}

}  // namespace
}  // namespace syllabix
