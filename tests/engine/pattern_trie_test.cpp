#include "engine/pattern_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/builtin_patterns.h"
#include "engine/messages.h"
#include "engine/pattern_sources.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::onePassTrieOf;
using testing::sameNodes;
using testing::trieContents;
using testing::trieOf;
using testing::valuesAt;
using testing::writeTempFile;

std::vector<std::int32_t> valuesOf(const PatternRecord& record) {
  return {record.values, record.values + record.symbolCount + 1};
}

using Values = std::vector<std::int32_t>;

struct ParseCase {
  const char* pattern;
  const char* letters;
  std::vector<std::int32_t> values;
};

class ParsePattern : public EngineTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParsePattern, SplitsSymbolsAndGapPriorities) {
  PatternTrie* trie = testing::emptyTrie();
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
  EXPECT_EQ(valuesAt(*trie, ""), Values{0});
  freeTrie(trie);
}

TEST_F(EngineTest, SameLettersKeepTheRecordInsertedLast) {
  PatternTrie* trie = trieOf({"a1n", "a2n"});
  EXPECT_EQ(valuesAt(*trie, "an"), (Values{0, 2, 0}));
  EXPECT_EQ(trie->nodeCount, 3u);
  freeTrie(trie);
  trie = trieOf({"a2n", "a1n"});
  EXPECT_EQ(valuesAt(*trie, "an"), (Values{0, 1, 0}));
  freeTrie(trie);
}

TEST_F(EngineTest, PrefixPatternsShareTheirPath) {
  PatternTrie* trie = trieOf({"a1n", "an3a"});
  EXPECT_EQ(valuesAt(*trie, "a"), std::nullopt);
  EXPECT_EQ(valuesAt(*trie, "an"), (Values{0, 1, 0}));
  EXPECT_EQ(valuesAt(*trie, "ana"), (Values{0, 0, 3, 0}));
  EXPECT_EQ(trie->nodeCount, 4u);
  freeTrie(trie);
}

TEST_F(EngineTest, PatternsPartingDeepInALongStemStayApart) {
  const std::string stem(18, 'a');
  PatternTrie* trie = trieOf({stem + "1b", stem + "2c", stem.substr(0, 3) + "3d", stem + "4b", "a5" + stem});
  EXPECT_EQ(valuesAt(*trie, stem + "b")->at(stem.size()), 4);
  EXPECT_EQ(valuesAt(*trie, stem + "c")->at(stem.size()), 2);
  EXPECT_EQ(valuesAt(*trie, stem.substr(0, 3) + "d")->at(3), 3);
  EXPECT_EQ(valuesAt(*trie, "a" + stem)->at(1), 5);
  EXPECT_EQ(trieContents(*trie).size(), 4u);
  EXPECT_EQ(trie->nodeCount, 1u + stem.size() + 4);  // the stem, then b, c, d and one more a
  freeTrie(trie);
}

TEST_F(EngineTest, EmptySourceGivesABareRoot) {
  PatternTrie* trie = trieOf({});
  ASSERT_NE(trie, nullptr);
  EXPECT_EQ(trie->nodeCount, 1u);
  EXPECT_EQ(recordOf(*trie, rootNode), noRecord);
  for (int slot = 0; slot < alphabetSize; ++slot) EXPECT_EQ(childOf(*trie, rootNode, slot), noNode);
  freeTrie(trie);
}

TEST_F(EngineTest, PatternWithASymbolOutsideTheAlphabetIsLeftOutWhole) {
  // Upper case, Ä, a space, a digit-free apostrophe, é: none has a slot.
  PatternTrie* trie = trieOf({"a1n", "A1n", "\xC4" "1r", "a 1n", "o'1n", "\xE9" "1t", "n1d"});
  EXPECT_NE(valuesAt(*trie, "an"), std::nullopt);
  EXPECT_NE(valuesAt(*trie, "nd"), std::nullopt);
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
  EXPECT_EQ(valuesAt(*trie, "qzx"), (Values{0, 1, 0, 0}));
  EXPECT_EQ(trie->nodeCount, 1u + 26 + 26 * 26 + 26 * 26 * 26);
  freeTrie(trie);
}

TEST_F(EngineTest, RepeatedPatternsDoNotGrowTheTrie) {
  std::vector<std::string> patterns(5000, "a1n");
  patterns.push_back("a4n");
  PatternTrie* trie = trieOf(patterns);
  EXPECT_EQ(trie->recordCount, 1u);
  EXPECT_EQ(valuesAt(*trie, "an"), (Values{0, 4, 0}));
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
      EXPECT_LT(trieContents(*trie).size(), distinct) << n;
    }
    freeTrie(trie);
  }
}

// The one pass and the general way give the same trie, node for node, on
// both widths: also where the pass undoes what it began (a symbol outside
// the alphabet after new nodes, a digit run past 32 bits) and where a later
// pattern replaces an earlier one with fewer or more priorities.
TEST_F(EngineTest, OnePassGivesTheTrieOfTheGeneralWay) {
  const std::vector<std::vector<std::string>> sets = {
      {"a1n", "an3a", "1ba", "ab5", "\xE4\xDF" "2\xFC", ".ab3c", "a1n"},
      {"ab1c", "abX1d", "ab2c", "abcde\xC4", "o'1n", "a 1n", "ab\r", "n1d"},
      {"a99999999999b", "a1b", "a2147483647c", "a2147483648d", "a214748364e"},
      {"", "7", "00", "0a0", "1"},
      {"1a1b1", "ab", "a1b", "a3b", "ab", "1a1b1c", "1a1b1c1"},
      {std::string(1100, 'b') + "1", "b1b", std::string(600, 'c') + "1" + std::string(600, 'c')},
  };
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    for (const std::vector<std::string>& set : sets) {
      PatternTrie* general = trieOf(set, width);
      PatternTrie* onePass = onePassTrieOf(set, width);
      EXPECT_TRUE(sameNodes(*general, *onePass)) << set.front();
      EXPECT_EQ(trieContents(*general), trieContents(*onePass)) << set.front();
      freeTrie(general);
      freeTrie(onePass);
    }
  }
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(EngineTest, OnePassUndoesAPatternLeftOut) {
  PatternTrie* trie = onePassTrieOf({"a1n", "abcd\xC4" "1r", "xyz9999999999999", "n1d"}, NodeWidth::narrow);
  EXPECT_EQ(trie->nodeCount, 8u);  // root, a, an, n, nd, x, xy, xyz: nothing of abcd
  EXPECT_EQ(trie->recordCount, 3u);
  EXPECT_EQ(valuesAt(*trie, "xyz"), (Values{0, 0, 0, largest}));  // the general way saturates it
  freeTrie(trie);
}

// The call's built-in trie is narrow, within its bound, and the trie of the
// general way node for node.
TEST_F(EngineTest, BuiltinCallTrieIsNarrowAndTheGeneralOne) {
  std::size_t characters = 0;
  for (std::size_t i = 0; builtinPatterns[i] != nullptr; ++i) characters += std::strlen(builtinPatterns[i]);
  EXPECT_LE(characters + 1, 30489u);  // the bound pattern_sources.cpp builds narrow with
  TrieBuild call = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(call.outcome, TrieOutcome::built);
  EXPECT_EQ(call.trie->width, NodeWidth::narrow);
  EXPECT_EQ(call.patternCount, 5719u);
  EXPECT_LE(call.trie->nodeBytes(), 650'000u);
  PatternTrie* general = testing::tableTrieOf(builtinPatterns, NodeWidth::narrow);
  EXPECT_TRUE(sameNodes(*call.trie, *general));
  PatternTrie* wide = testing::tableTrieOf(builtinPatterns, NodeWidth::wide);
  EXPECT_EQ(trieContents(*wide), trieContents(*call.trie));
  freeTrie(call.trie);
  freeTrie(general);
  freeTrie(wide);
  EXPECT_TRUE(capture.messages().empty());
}

struct BuiltTrie {
  PatternTrie* trie;
  std::vector<std::string> messages;
  std::uint32_t patterns;
};

// The file build over large reads and nextFilePattern over readPatternLine
// give the same trie, messages and pattern count, whatever the bytes.
TEST_F(EngineTest, FileBuildFollowsTheLineRule) {
  using namespace std::string_literals;
  std::string straddling;  // lines across the 64 KiB reads, of every length up to 1100
  for (std::size_t i = 0; straddling.size() < 200'000; ++i) {
    straddling += std::string(i % 1100, "abcdefgh"[i % 8]) + std::to_string(i % 7) + (i % 3 == 0 ? "\r\n" : "\n");
  }
  const std::vector<std::string> files = {
      "", "a1n\nn1d\n", "a1n\r\nn1d\r\n", "a1n\nn1d", "\n", "a\rb\na\r\r\n",
      std::string(1022, 'a') + "\n", std::string(1022, 'a') + "\r\n", std::string(1023, 'a') + "\n",
      std::string(2100, 'a') + "\n", "ab\0cd\nef\n"s, "\0abc\nef\n"s, "a1n\nn1\x1A" "d\nx1y\n",
      "a\r\x1A\n", "a1n\r", "a\r", straddling, straddling + "\x1A" + straddling,
      testing::binaryJunk(100'000)};
  for (const std::string& bytes : files) {
    const std::string path = writeTempFile("patterns.txt", bytes);
    capture.clear();
    TrieBuild call = buildCallTrie(path.c_str(), moduleSink());
    ASSERT_EQ(call.outcome, TrieOutcome::built);
    BuiltTrie fast{call.trie, capture.messages(), call.patternCount};
    capture.clear();
    FileSource source{std::fopen(path.c_str(), "rb"), 0};
    ASSERT_NE(source.file, nullptr);
    PatternTrie* generalTrie =
        buildTrie({nextFilePattern, &source}, fast.trie->width, testing::designLetters(), moduleSink());
    BuiltTrie general{generalTrie, capture.messages(), source.ordinal};
    std::fclose(source.file);
    EXPECT_EQ(fast.trie->width, bytes.size() < 65535 ? NodeWidth::narrow : NodeWidth::wide);
    EXPECT_TRUE(sameNodes(*fast.trie, *general.trie)) << bytes.size();
    EXPECT_EQ(fast.messages, general.messages) << bytes.size();
    EXPECT_EQ(fast.patterns, general.patterns) << bytes.size();
    freeTrie(fast.trie);
    freeTrie(general.trie);
  }
}

// 69,905 nodes: past 16-bit numbers. A narrow trie refuses the node after
// 65,535 with one message; the wide one, and the file build, which picks
// wide for a file this size, hold them all.
TEST_F(EngineTest, SetPastSixteenBitNodeNumbersTakesTheWideForm) {
  std::vector<std::string> patterns;
  std::string file;
  const std::string letters = "abcdefghijklmnop";
  for (char a : letters)
    for (char b : letters)
      for (char c : letters)
        for (char d : letters) {
          patterns.push_back(std::string{a, b, '1', c, d});
          file += patterns.back() + "\n";
        }
  PatternTrie* narrow = trieOf(patterns, NodeWidth::narrow);
  EXPECT_EQ(narrow->storageRefused, 1);
  EXPECT_EQ(narrow->nodeCount, 65535u);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory});
  freeTrie(narrow);
  capture.clear();
  PatternTrie* wide = trieOf(patterns, NodeWidth::wide);
  EXPECT_EQ(wide->nodeCount, 1u + 16 + 256 + 4096 + 65536);
  EXPECT_EQ(valuesAt(*wide, "pkai"), (Values{0, 0, 1, 0, 0}));
  TrieBuild call = buildCallTrie(writeTempFile("large.txt", file).c_str(), moduleSink());
  ASSERT_EQ(call.outcome, TrieOutcome::built);
  EXPECT_EQ(call.trie->width, NodeWidth::wide);
  EXPECT_TRUE(sameNodes(*wide, *call.trie));
  EXPECT_TRUE(capture.messages().empty());
  freeTrie(call.trie);
  freeTrie(wide);
}

// A large table is tried narrow: past 65,535 nodes it is built again wide,
// with its long entry's warning once and no other message; every request
// refused in turn gives out of memory with one message.
TEST_F(EngineTest, LargeTableTakesTheNarrowFormWhenItFitsElseTheWide) {
  std::vector<std::string> patterns{std::string(1100, 'q') + "1"};
  const std::string letters = "abcdefghijklmnop";
  for (char a : letters)
    for (char b : letters)
      for (char c : letters)
        for (char d : letters) patterns.push_back(std::string{a, b, '1', c, d});
  std::vector<const char*> table;
  for (const std::string& pattern : patterns) table.push_back(pattern.c_str());
  table.push_back(nullptr);
  for (std::size_t count : {std::size_t{20'000}, patterns.size()}) {
    std::vector<const char*> part(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(count));
    part.push_back(nullptr);
    capture.clear();
    const TrieBuild built = buildTableTrie(part.data(), Alphabet::design, moduleSink());
    ASSERT_EQ(built.outcome, TrieOutcome::built);
    EXPECT_EQ(built.patternCount, count);
    EXPECT_EQ(built.trie->width, count == patterns.size() ? NodeWidth::wide : NodeWidth::narrow) << count;
    EXPECT_EQ(capture.messages(), std::vector<std::string>{messageBuiltinPatternTooLong}) << count;
    PatternTrie* general = testing::tableTrieOf(part.data(), built.trie->width);
    EXPECT_TRUE(sameNodes(*built.trie, *general)) << count;
    freeTrie(general);
    freeTrie(built.trie);
  }
  std::vector<const char*> part(table.begin(), table.begin() + 20'000);
  part.push_back(nullptr);
  const std::uint64_t before = moduleHeapStats().requests;
  freeTrie(buildTableTrie(part.data(), Alphabet::design, silentSink).trie);
  const std::uint64_t requests = moduleHeapStats().requests - before;
  for (std::uint64_t n = 1; n <= requests; n += 7) {
    capture.clear();
    failHeapRequest(n);
    const TrieBuild refused = buildTableTrie(part.data(), Alphabet::design, moduleSink());
    failHeapRequest(0);
    EXPECT_EQ(refused.outcome, TrieOutcome::outOfMemory) << n;
    EXPECT_EQ(capture.messages().back(), messageOutOfMemory) << n;
    EXPECT_EQ(std::count(capture.messages().begin(), capture.messages().end(), messageOutOfMemory), 1) << n;
  }
}

// Every request of a call's build refused in turn, built-in and from a
// file: out of memory with one message, and no block left.
TEST_F(EngineTest, RefusedRequestsInACallBuildShowOneMessage) {
  std::string lines;  // past 65,535 bytes: a wide trie, and more than one read
  for (int i = 0; i < 20'000; ++i) lines += std::string{'a', char('a' + i % 26), '1', char('a' + i / 26 % 26), '\n'};
  const std::string path = writeTempFile("patterns.txt", lines);
  for (const char* source : {static_cast<const char*>(nullptr), path.c_str()}) {
    std::uint64_t before = moduleHeapStats().requests;
    TrieBuild whole = buildCallTrie(source, moduleSink());
    ASSERT_EQ(whole.outcome, TrieOutcome::built);
    freeTrie(whole.trie);
    const std::uint64_t requests = moduleHeapStats().requests - before;
    for (std::uint64_t n = 1; n <= requests; ++n) {
      capture.clear();
      failHeapRequest(n);
      TrieBuild call = buildCallTrie(source, moduleSink());
      failHeapRequest(0);
      EXPECT_EQ(call.outcome, TrieOutcome::outOfMemory) << n;
      EXPECT_EQ(call.trie, nullptr) << n;
      EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << n;
    }
  }
}

}  // namespace
}  // namespace syllabix
