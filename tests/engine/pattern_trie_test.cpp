#include "engine/pattern_trie.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::trieOf;

std::vector<std::int32_t> valuesOf(const PatternRecord& record) {
  return {record.values, record.values + record.symbolCount + 1};
}

// The record at the end of a path of symbols, or none.
const PatternRecord* recordAt(const PatternTrie& trie, const std::string& letters) {
  const TrieNode* node = &trie.root();
  for (unsigned char c : letters) {
    std::uint32_t child = node->children[symbolIndex[c]];
    if (child == noNode) return nullptr;
    node = &trie.node(child);
  }
  return node->pattern == noRecord ? nullptr : &trie.record(node->pattern);
}

// Walks the whole trie: every record spells its path. Gives the number of records reached.
std::size_t checkedRecordCount(const PatternTrie& trie, std::uint32_t number = 0, const std::string& path = "") {
  const TrieNode& node = trie.node(number);
  std::size_t count = 0;
  if (node.pattern != noRecord) {
    EXPECT_EQ(reinterpret_cast<const char*>(trie.record(node.pattern).letters), path);
    ++count;
  }
  for (int slot = 0; slot < alphabetSize; ++slot) {
    if (node.children[slot] != noNode) {
      EXPECT_LT(node.children[slot], trie.nodeCount);
      count += checkedRecordCount(trie, node.children[slot], path + char(alphabet[slot]));
    }
  }
  return count;
}

struct ParseCase {
  const char* pattern;
  const char* letters;
  std::vector<std::int32_t> values;
};

class ParsePattern : public EngineTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParsePattern, SplitsSymbolsAndGapPriorities) {
  PatternTrie* trie = newTrie();
  PatternRecord* record = parsePattern(*trie, GetParam().pattern);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->letters)), GetParam().letters);
  EXPECT_EQ(valuesOf(*record), GetParam().values);
  freeTrie(trie);
}

constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Notation, ParsePattern,
    ::testing::Values(ParseCase{".ab3c", ".abc", {0, 0, 0, 3, 0}}, ParseCase{"1ba", "ba", {1, 0, 0}},
                      ParseCase{"ab5", "ab", {0, 0, 5}}, ParseCase{"a12b", "ab", {0, 12, 0}},
                      ParseCase{"a012b", "ab", {0, 12, 0}}, ParseCase{"7", "", {7}}, ParseCase{"", "", {0}},
                      ParseCase{"\xE4\xDF"
                                "2\xFC",
                                "\xE4\xDF\xFC",
                                {0, 0, 2, 0}},
                      // Past 32 bits the number saturates with the parity it was written with.
                      ParseCase{"a2147483647b", "ab", {0, largest, 0}},
                      ParseCase{"a99999999999999999999999999999999999999999999999991b", "ab", {0, largest, 0}},
                      ParseCase{"a99999999999999999999999999999999999999999999999990b", "ab", {0, largest - 1, 0}},
                      ParseCase{"a2147483648b", "ab", {0, largest - 1, 0}}));

TEST_F(EngineTest, EmptyLettersAreStoredAtTheRootAndTheLaterPatternWins) {
  PatternTrie* trie = trieOf({"1", ""});
  ASSERT_NE(trie->root().pattern, noRecord);
  EXPECT_EQ(valuesOf(trie->record(trie->root().pattern)), (std::vector<std::int32_t>{0}));
  freeTrie(trie);
}

TEST_F(EngineTest, SameLettersKeepTheRecordInsertedLast) {
  PatternTrie* trie = trieOf({"a1n", "a2n"});
  EXPECT_EQ(valuesOf(*recordAt(*trie, "an")), (std::vector<std::int32_t>{0, 2, 0}));
  EXPECT_EQ(trie->nodeCount, 3u);
  freeTrie(trie);
  trie = trieOf({"a2n", "a1n"});
  EXPECT_EQ(valuesOf(*recordAt(*trie, "an")), (std::vector<std::int32_t>{0, 1, 0}));
  freeTrie(trie);
}

TEST_F(EngineTest, PrefixPatternsShareTheirPath) {
  PatternTrie* trie = trieOf({"a1n", "an3a"});
  EXPECT_EQ(recordAt(*trie, "a"), nullptr);
  EXPECT_EQ(valuesOf(*recordAt(*trie, "an")), (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(valuesOf(*recordAt(*trie, "ana")), (std::vector<std::int32_t>{0, 0, 3, 0}));
  EXPECT_EQ(trie->nodeCount, 4u);
  freeTrie(trie);
}

// Each insertion starts where it parts from the one before, which is
// remembered for its first rememberedPathDepth letters only.
TEST_F(EngineTest, PatternsPartingBeyondTheRememberedPathStayApart) {
  const std::string stem(rememberedPathDepth + 2, 'a');
  PatternTrie* trie = trieOf({stem + "1b", stem + "2c", stem.substr(0, 3) + "3d", stem + "4b", "a5" + stem});
  EXPECT_EQ(valuesOf(*recordAt(*trie, stem + "b"))[stem.size()], 4);
  EXPECT_EQ(valuesOf(*recordAt(*trie, stem + "c"))[stem.size()], 2);
  EXPECT_EQ(valuesOf(*recordAt(*trie, stem.substr(0, 3) + "d"))[3], 3);
  EXPECT_EQ(valuesOf(*recordAt(*trie, "a" + stem))[1], 5);
  EXPECT_EQ(checkedRecordCount(*trie), 4u);
  EXPECT_EQ(trie->nodeCount, 1u + stem.size() + 4);  // the stem, then b, c, d and one more a
  freeTrie(trie);
}

TEST_F(EngineTest, EmptySourceGivesABareRoot) {
  PatternTrie* trie = trieOf({});
  ASSERT_NE(trie, nullptr);
  EXPECT_EQ(trie->nodeCount, 1u);
  EXPECT_EQ(trie->root().pattern, noRecord);
  for (std::uint32_t child : trie->root().children) EXPECT_EQ(child, noNode);
  freeTrie(trie);
}

TEST_F(EngineTest, PatternWithASymbolOutsideTheAlphabetIsLeftOutWhole) {
  // Upper case, Ä, a space, a digit-free apostrophe, é: none has a slot.
  PatternTrie* trie = trieOf({"a1n", "A1n", "\xC4" "1r", "a 1n", "o'1n", "\xE9" "1t", "n1d"});
  EXPECT_NE(recordAt(*trie, "an"), nullptr);
  EXPECT_NE(recordAt(*trie, "nd"), nullptr);
  EXPECT_EQ(trie->recordCount, 2u);
  EXPECT_EQ(trie->nodeCount, 5u);  // root, a, an, n, nd: nothing of the skipped ones
  freeTrie(trie);
}

TEST_F(EngineTest, ManyPatternsSpanSeveralChunksAndStayReachable) {
  std::vector<std::string> patterns;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (char a : letters)
    for (char b : letters)
      for (char c : letters) patterns.push_back(std::string{a, '1', b, c});
  PatternTrie* trie = trieOf(patterns);
  EXPECT_EQ(trie->recordCount, patterns.size());
  EXPECT_EQ(valuesOf(*recordAt(*trie, "qzx")), (std::vector<std::int32_t>{0, 1, 0, 0}));
  EXPECT_EQ(trie->nodeCount, 1u + 26 + 26 * 26 + 26 * 26 * 26);
  freeTrie(trie);
}

TEST_F(EngineTest, RepeatedPatternsDoNotGrowTheTrie) {
  std::vector<std::string> patterns(5000, "a1n");
  patterns.push_back("a4n");
  PatternTrie* trie = trieOf(patterns);
  EXPECT_EQ(trie->recordCount, 1u);
  EXPECT_EQ(valuesOf(*recordAt(*trie, "an")), (std::vector<std::int32_t>{0, 4, 0}));
  freeTrie(trie);
}

// Every request of a build refused in turn: the build stops there with one
// message, gives a whole trie that says so, or none, and leaves no block
// behind.
TEST_F(EngineTest, RefusedRequestsLeaveAWalkableTrieAndNoLeak) {
  std::vector<std::string> patterns;
  for (int i = 0; i < 3000; ++i) {
    patterns.push_back("a" + std::to_string(i % 9) + "b" + char('a' + i % 26) + char('a' + (i / 26) % 26));
  }
  const std::size_t distinct = 26 * 26;
  std::uint64_t before = moduleHeapStats().requests;
  freeTrie(trieOf(patterns));
  std::uint64_t requests = moduleHeapStats().requests - before;
  ASSERT_GT(requests, 3u);
  for (std::uint64_t n = 1; n <= requests; ++n) {
    capture.clear();
    failHeapRequest(n);
    PatternTrie* trie = trieOf(patterns);
    failHeapRequest(0);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"Error: out of memory"}) << n;
    if (trie != nullptr) {
      EXPECT_EQ(trie->storageRefused, 1) << n;
      EXPECT_LT(checkedRecordCount(*trie), distinct) << n;
    }
    freeTrie(trie);
  }
}

}  // namespace
}  // namespace syllabix
