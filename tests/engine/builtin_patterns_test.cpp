/*
 * Pins the built-in pattern table, first as text and then as a trie. The table tests copy the
 * null-terminated array into strings and check its size, order and characters. The BuiltinTrie
 * tests build a trie from the same array, count its nodes' records by recursion, and hyphenate
 * sample words. Each trie belongs to the code that built it and is given back with freeTrie.
 */
#include "engine/builtin_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::withoutHyphens;

// Drops the priorities, since the stored order looks at symbols alone: ".ab3a4s" becomes ".abas".
std::string symbolsOf(const std::string& pattern) {
  std::string symbols;
  for (char c : pattern) {
    if (c < '0' || c > '9') symbols += c;
  }
  return symbols;
}

// Stored order: full stop, a-z, ä, ö, ü, ß.
int rank(unsigned char c) {
  // These ranks are not the symbol numbers of LetterClasses, where the full stop is 30 and ß is
  // 26. Any other byte ranks 99, after the whole alphabet.
  if (c == '.') return 0;
  if (c >= 'a' && c <= 'z') return 1 + c - 'a';
  return c == 0xE4 ? 27 : c == 0xF6 ? 28 : c == 0xFC ? 29 : c == 0xDF ? 30 : 99;
}

std::vector<std::string> entries() {
  std::vector<std::string> all;
  for (std::size_t i = 0; builtinPatterns[i] != nullptr; ++i) all.emplace_back(builtinPatterns[i]);
  return all;
}

TEST(BuiltinPatterns, TableHoldsTheSetInStoredOrder) {
  std::vector<std::string> all = entries();
  // Must stop the test on a wrong size: the iterators ten from either end and the index 1373 below
  // rely on it.
  ASSERT_EQ(all.size(), 5719u);
  EXPECT_EQ(builtinPatterns[5719], nullptr);
  std::vector<std::string> firstTen(all.begin(), all.begin() + 10);
  std::vector<std::string> lastTen(all.end() - 10, all.end());
  EXPECT_EQ(firstTen, (std::vector<std::string>{".aa6l", ".ab3a4s", ".ab3ei", ".abi2", ".ab3it", ".ab1l", ".ab1r",
                                                ".ab3u", ".ad3o4r", ".alti6"}));
  EXPECT_EQ(lastTen, (std::vector<std::string>{"\xDF" "1te", "\xDF" "t3hei", "\xDF" "1ti", "\xDF" "5to",
                                               "\xDF" "1tr", "1\xDF" "u8", "6\xDF" "5um", "\xDF" "1v",
                                               "\xDF" "1w", "\xDF" "1z"}));
  EXPECT_EQ(all[1373], "e6r5i6n5i6");
  std::size_t characters = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    characters += all[i].size();
    if (i == 0) continue;
    std::string a = symbolsOf(all[i - 1]), b = symbolsOf(all[i]);
    // The comparison is strict, so two entries with the same symbols fail even if their digits
    // differ. A prefix comes first: "1ßu8" gives "ßu", which precedes the "ßum" of "6ß5um".
    EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                             [](char x, char y) { return rank(x) < rank(y); }))
        << all[i - 1] << " before " << all[i];
  }
  EXPECT_EQ(characters, 30488u);
}

TEST(BuiltinPatterns, EntriesUseOnlyTheAlphabetAndSingleDigits) {
  const unsigned char* symbolIndex = testing::designLetters().symbolOf;
  for (const std::string& entry : entries()) {
    EXPECT_GE(entry.size(), 3u);
    EXPECT_LE(entry.size(), 10u);
    for (std::size_t i = 0; i < entry.size(); ++i) {
      auto c = static_cast<unsigned char>(entry[i]);
      bool digit = c >= '0' && c <= '9';
      if (digit) {
        EXPECT_TRUE(c != '0' && c != '7' && c != '9') << entry;
        // Two digits in a row would form one larger priority, as in "a300n".
        if (i + 1 < entry.size()) {
          EXPECT_FALSE(entry[i + 1] >= '0' && entry[i + 1] <= '9') << entry;
        }
      } else {
        // Also rejects capitals and other bytes without a symbol, whose entry is 255.
        EXPECT_LT(symbolIndex[c], 31) << entry;
        // Words are framed with a full stop at each end, so one inside a pattern could never match
        // a word's edge.
        if (c == '.') {
          EXPECT_TRUE(i == 0 || i + 1 == entry.size()) << entry;
        }
      }
    }
  }
}

class BuiltinTrie : public EngineTest {};

// Depth is the number of symbols from the root. The two references add up over the whole
// recursion, so the caller must start them at 0.
void measure(const PatternTrie& trie, std::uint32_t number, int depth, int& deepest, std::size_t& records) {
  deepest = std::max(deepest, depth);
  if (recordOf(trie, number) != noRecord) ++records;
  for (int slot = 0; slot < alphabetSize; ++slot) {
    const std::uint32_t child = childOf(trie, number, slot);
    if (child != noNode) measure(trie, child, depth + 1, deepest, records);
  }
}

TEST_F(BuiltinTrie, HoldsEveryRecordInItsOwnNode) {
  PatternTrie* trie = testing::tableTrieOf(builtinPatterns);
  int deepest = 0;
  std::size_t records = 0;
  measure(*trie, rootNode, 0, deepest, records);
  // As many nodes with a record as table entries: no pattern overwrote another's, and each can be
  // reached from the root.
  EXPECT_EQ(records, 5719u);
  EXPECT_EQ(trie->recordCount, 5719u);
  EXPECT_EQ(trie->nodeCount, 9639u);
  EXPECT_EQ(deepest, 7);
  EXPECT_LE(trie->nodeBytes(), 1'300'000u);
  EXPECT_TRUE(capture.messages().empty());
  freeTrie(trie);
}

std::string builtinHyphenation(const std::string& word, int leftMin = 2, int rightMin = 2) {
  PatternTrie* trie = testing::tableTrieOf(builtinPatterns);
  std::string hyphenated = testing::hyphenatedBy(*trie, word, leftMin, rightMin);
  freeTrie(trie);
  return hyphenated;
}

TEST_F(BuiltinTrie, HyphenatesGermanWords) {
  // Each expected string also supplies the input, once its marks are removed. "über" and "Zucker"
  // must come back without a break.
  for (const char* expected : {"Sil+ben+tren+nung", "Do+nau+dampf+schif+fahrt", "Stra+\xDF" "e",
                               "\xDC" "ber+set+zung", "Fu\xDF+ball", "\xFC" "ber", "Zucker"}) {
    EXPECT_EQ(builtinHyphenation(withoutHyphens(expected)), expected);
  }
  // With a right minimum of 1 the break before the last "t" appears; the default of 2 withholds it
  // above, where the word ends in "fahrt".
  EXPECT_EQ(builtinHyphenation("Donaudampfschiffahrt", 1, 1), "Do+nau+dampf+schif+fahr+t");
}

}  // namespace
}  // namespace syllabix
