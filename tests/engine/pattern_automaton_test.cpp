#include "engine/pattern_automaton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/pattern_sources.h"
#include "fuzz/automaton_walk.h"
#include "scripting/report_message.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using fuzzing::automatonGaps;
using testing::EngineTest;
using fuzzing::trieGaps;
using testing::trieOf;

// The automaton of the patterns gives every word the trie walk's gap
// priorities, value for value, on both node widths.
void expectSameGaps(const std::vector<std::string>& patterns, const std::vector<std::string>& framedWords) {
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    PatternTrie* trie = trieOf(patterns, width);
    ASSERT_NE(trie, nullptr);
    AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
    for (const std::string& framed : framedWords) {
      EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed))
          << framed << (width == NodeWidth::narrow ? " narrow" : " wide");
    }
    freeAutomaton(build.automaton);
    freeTrie(trie);
  }
}

// Matches through failure links and merged lists: a pattern inside another
// (the failure state's list merged into the longer one's), equal gaps from
// two patterns (the higher value kept), a pattern that ends where a longer
// walk failed, a byte outside the alphabet in the middle, upper case, the
// root's record at every start, and a pattern that is all full stops.
TEST_F(EngineTest, AutomatonGivesTheTrieWalksPriorities) {
  const std::vector<std::vector<std::string>> sets = {
      {"a1n", "an3a", "1ba", "ab5", "na2n", ".ba4"},
      {"b1c", "2bc", "abc3", "4c", "1bcd"},
      {"abcd1e", "b2c", "bcd3e", "cd5", "d1e"},
      {"1", "a3n", "n2"},
      {"..1", ".1a", "a1.", "\xE4" "1\xDF", "\xFC" "3"},
      {"abab1", "ba2b", "1aba", "bab3a"},
      {},
  };
  const std::vector<std::string> words = {".banana.", ".abcde.", ".abcbcd.", ".ababababa.", ".ab'cd.", ".BANANA.",
                                          ".\xE4\xDF\xFC\xC4.", "..", ".a.", ".abc-abc.", "...."};
  for (const auto& patterns : sets) expectSameGaps(patterns, words);
}

// Random sets over three letters, so that patterns overlap a great deal,
// against random words with the odd byte outside the alphabet; each set
// once more with a priority past the windows (on a letter no word has), so
// that the lists are walked too.
TEST_F(EngineTest, AutomatonMatchesTheTrieWalkOnRandomSets) {
  std::mt19937 random(20260101);
  const std::string letters = "abc.";
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      std::string pattern;
      const int length = static_cast<int>(random() % 7);
      for (int k = 0; k <= length; ++k) {
        if (random() % 3 == 0) pattern += static_cast<char>('0' + random() % 10);
        if (k < length) pattern += letters[random() % 3 + (random() % 8 == 0 ? 1 : 0)];
      }
      patterns.push_back(pattern);
    }
    std::vector<std::string> words;
    for (int i = 0; i < 20; ++i) {
      std::string word = ".";
      const int length = static_cast<int>(random() % 30);
      for (int k = 0; k < length; ++k) word += random() % 25 == 0 ? '-' : letters[random() % 3];
      words.push_back(word + ".");
    }
    expectSameGaps(patterns, words);
    patterns.push_back("x300");
    expectSameGaps(patterns, words);
  }
}

// The nested case: patterns of 1 to 1,022 letters a, each with its break
// at the front, so every state's merged list would hold a priority per
// letter of its depth. The lists stop growing at the merge limit, and
// storage stays linear in the states.
TEST_F(EngineTest, NestedPatternsKeepListsBoundedAndPrioritiesExact) {
  std::vector<std::string> patterns;
  std::string run;
  for (int i = 1; i <= 1022; ++i) {
    run += 'a';
    patterns.push_back(std::to_string(i % 2 + 1) + run);
  }
  PatternTrie* trie = trieOf(patterns, NodeWidth::narrow);
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  EXPECT_EQ(build.automaton->stateCount, 1023u);
  EXPECT_LE(automatonBytes(*build.automaton), 1024u * 1024u);
  const std::string framed = "." + std::string(3000, 'a') + ".";
  EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed));
  freeAutomaton(build.automaton);
  freeTrie(trie);
}

// Past 65,535 nodes the rows take 32-bit state numbers: every string of
// four letters of a-q, each with its own priorities.
TEST_F(EngineTest, AutomatonOfManyStatesTakesWideNumbers) {
  std::vector<std::string> patterns;
  const std::string letters = "abcdefghijklmnopq";
  for (std::size_t i = 0; i < 17 * 17 * 17 * 17; ++i) {
    std::string pattern;
    for (std::size_t k = 0, rest = i; k < 4; ++k, rest /= 17) {
      pattern += letters[rest % 17];
      if ((i + k) % 3 == 0) pattern += static_cast<char>('1' + (i + k) % 9);
    }
    patterns.push_back(pattern);
  }
  PatternTrie* trie = trieOf(patterns, NodeWidth::wide);
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  EXPECT_EQ(build.automaton->width, NodeWidth::wide);
  for (const char* framed : {".abcdefghijklmnopq.", ".qponmlkjihgfedcba.", ".aqbpcodnemflgkhji.", ".abab-qpqp."}) {
    EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed)) << framed;
  }
  freeAutomaton(build.automaton);
  freeTrie(trie);
}

// What the rows can't hold is left to the trie walk: more symbols than a row
// takes or the trie has, and a pattern with more priorities than a list
// takes. Nothing is kept and no message shows.
TEST_F(EngineTest, SetsTheAutomatonCannotHoldAreLeftToTheTrie) {
  PatternTrie* small = trieOf({"a1n"});
  EXPECT_EQ(buildAutomaton(*small, alphabetSize + 1).outcome, AutomatonOutcome::notHeld);
  EXPECT_EQ(buildAutomaton(*small, largestSymbolCount + 1).outcome, AutomatonOutcome::notHeld);
  freeTrie(small);

  std::string longPattern;
  for (std::uint32_t i = 0; i <= largestOwnPriorities; ++i) longPattern += "a1";
  PatternTrie* trie = trieOf({"b1c", longPattern});
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  EXPECT_EQ(build.outcome, AutomatonOutcome::notHeld);
  EXPECT_EQ(build.automaton, nullptr);
  freeTrie(trie);
  EXPECT_TRUE(capture.messages().empty());
}

// Priorities a byte can't hold, or that lie 16 gaps or more before a
// match's end, leave the windows: the walk takes the lists, with the same
// priorities.
TEST_F(EngineTest, PrioritiesPastTheWindowsWalkTheLists) {
  const std::vector<std::string> words = {".banana.", ".abcdefghijklmnopqrstuvwxyz.", ".nanana."};
  const std::vector<std::vector<std::string>> sets = {
      {"a300n", "n1a", "na2"},
      {"1abcdefghijklmnopq", "b1c", "q3r"},
      {"a1n", "n2a"},
  };
  const bool windowsBuilt[] = {false, false, true};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    PatternTrie* trie = trieOf(sets[k]);
    AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
#if defined(__SSE2__)
    EXPECT_EQ(build.automaton->windowed, windowsBuilt[k]) << k;
#endif
    for (const std::string& framed : words) {
      EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed)) << k << framed;
    }
    freeAutomaton(build.automaton);
    freeTrie(trie);
  }
}

// Fewer symbols than the alphabet: the letters past them are outside, as
// for a set whose alphabet ends there.
TEST_F(EngineTest, SymbolsPastTheCountAreOutsideTheAlphabet) {
  PatternTrie* trie = trieOf({"a1b", "b1z", "z1a"});
  AutomatonBuild build = buildAutomaton(*trie, 2);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  std::vector<std::int32_t> gaps = automatonGaps(*build.automaton, ".abzab.");
  EXPECT_EQ(gaps, (std::vector<std::int32_t>{0, 0, 1, 0, 0, 1, 0, 0}));
  freeAutomaton(build.automaton);
  freeTrie(trie);
}

// Every request of the build refused in turn, for the built-in trie, a wide
// one, and one whose build starts over with lists: no automaton, one
// message, and every block given back.
TEST_F(EngineTest, RefusedRequestsInTheAutomatonBuildGiveNoneAndNoLeak) {
  std::vector<std::string> wideSet;
  for (int i = 0; i < 3000; ++i) wideSet.push_back(std::string{'a', char('a' + i % 26), '1', char('a' + i / 26 % 26)});
  TrieBuild builtin = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(builtin.outcome, TrieOutcome::built);
  PatternTrie* wide = trieOf(wideSet, NodeWidth::wide);
  PatternTrie* listed = trieOf({"b1c", "a300n", "n1a", "1abcdefghijklmnopq"});
  for (const PatternTrie* trie : {static_cast<const PatternTrie*>(builtin.trie), static_cast<const PatternTrie*>(wide),
                                  static_cast<const PatternTrie*>(listed)}) {
    const ModuleHeapStats before = moduleHeapStats();
    AutomatonBuild whole = buildAutomaton(*trie, alphabetSize);
    ASSERT_EQ(whole.outcome, AutomatonOutcome::built);
    freeAutomaton(whole.automaton);
    const std::uint64_t requests = moduleHeapStats().requests - before.requests;
    ASSERT_GE(requests, 3u);
    for (std::uint64_t n = 1; n <= requests; ++n) {
      capture.clear();
      failHeapRequest(n);
      AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
      failHeapRequest(0);
      EXPECT_EQ(build.outcome, AutomatonOutcome::outOfMemory) << n;
      EXPECT_EQ(build.automaton, nullptr) << n;
      EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << n;
      EXPECT_EQ(moduleHeapStats().liveBlocks, before.liveBlocks) << n;
      EXPECT_EQ(moduleHeapStats().liveBytes, before.liveBytes) << n;
    }
  }
  freeTrie(listed);
  freeTrie(wide);
  freeTrie(builtin.trie);
}

}  // namespace
}  // namespace syllabix
