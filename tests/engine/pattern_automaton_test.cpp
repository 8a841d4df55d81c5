#include "engine/pattern_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"
#include "fuzz/automaton_walk.h"
#include "fuzz/reference_model.h"
#include "scripting/report_message.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/heap_checks.h"

namespace syllabix {
namespace {

using fuzzing::automatonGaps;
using testing::EngineTest;
using fuzzing::trieGaps;
using testing::sameNodes;
using testing::trieOf;

class PatternAutomatonTest : public EngineTest {};

// The automaton of the patterns gives every word the trie walk's gap
// priorities, value for value, on both node widths.
void expectSameGaps(const std::vector<std::string>& patterns, const std::vector<std::string>& framedWords) {
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    OwnedTrie trie = trieOf(patterns, width);
    ASSERT_NE(trie, nullptr);
    AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
    for (const std::string& framed : framedWords) {
      EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed))
          << framed << (width == NodeWidth::narrow ? " narrow" : " wide");
    }
    freeAutomaton(build.automaton);
    // Over the trie's own nodes, where the set has windows; a set that
    // has none leaves the trie as it was.
    OwnedTrie own = trieOf(patterns, width);
    AutomatonBuild over = buildAutomatonOverTrie(*own);
    if (over.outcome == AutomatonOutcome::built) {
      for (const std::string& framed : framedWords) {
        EXPECT_EQ(automatonGaps(*over.automaton, framed), trieGaps(*trie, framed)) << framed << " over the trie";
      }
    } else {
      EXPECT_EQ(over.outcome, AutomatonOutcome::notHeld);
      EXPECT_TRUE(sameNodes(*own, *trie));
    }
    freeAutomaton(over.automaton);
  }
}

// Matches through failure links and merged lists: a pattern inside another
// (the failure state's list merged into the longer one's), equal gaps from
// two patterns (the higher value kept), a pattern that ends where a longer
// walk failed, a byte outside the alphabet in the middle, upper case, the
// root's record at every start, and a pattern that is all full stops.
TEST_F(PatternAutomatonTest, AutomatonGivesTheTrieWalksPriorities) {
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
TEST_F(PatternAutomatonTest, AutomatonMatchesTheTrieWalkOnRandomSets) {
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
TEST_F(PatternAutomatonTest, NestedPatternsKeepListsBoundedAndPrioritiesExact) {
  std::vector<std::string> patterns;
  std::string run;
  for (int i = 1; i <= 1022; ++i) {
    run += 'a';
    patterns.push_back(std::to_string(i % 2 + 1) + run);
  }
  OwnedTrie trie = trieOf(patterns, NodeWidth::narrow);
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  EXPECT_EQ(build.automaton->stateCount, 1023u);
  EXPECT_LE(automatonBytes(*build.automaton), 1024u * 1024u);
  const std::string framed = "." + std::string(3000, 'a') + ".";
  EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed));
  freeAutomaton(build.automaton);
}

// Past 65,535 nodes the rows take 32-bit state numbers: every string of
// four letters of a-q, each with its own priorities.
TEST_F(PatternAutomatonTest, AutomatonOfManyStatesTakesWideNumbers) {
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
  OwnedTrie trie = trieOf(patterns, NodeWidth::wide);
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  EXPECT_EQ(build.automaton->width, NodeWidth::wide);
  for (const char* framed : {".abcdefghijklmnopq.", ".qponmlkjihgfedcba.", ".aqbpcodnemflgkhji.", ".abab-qpqp."}) {
    EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed)) << framed;
  }
  freeAutomaton(build.automaton);
}

// What the rows can't hold is left to the trie walk: more symbols than a row
// takes or the trie has, and a pattern with more priorities than a list
// takes. Nothing is kept and no message shows.
TEST_F(PatternAutomatonTest, SetsTheAutomatonCannotHoldAreLeftToTheTrie) {
  OwnedTrie small = trieOf({"a1n"});
  EXPECT_EQ(buildAutomaton(*small, alphabetSize + 1).outcome, AutomatonOutcome::notHeld);
  EXPECT_EQ(buildAutomaton(*small, largestSymbolCount + 1).outcome, AutomatonOutcome::notHeld);

  std::string longPattern;
  for (std::uint32_t i = 0; i <= largestOwnPriorities; ++i) longPattern += "a1";
  OwnedTrie trie = trieOf({"b1c", longPattern});
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  EXPECT_EQ(build.outcome, AutomatonOutcome::notHeld);
  EXPECT_EQ(build.automaton, nullptr);
  EXPECT_TRUE(capture.messages().empty());
}

// Priorities a byte can't hold, or that lie 16 gaps or more before a
// match's end, leave the windows: the walk takes the lists, with the same
// priorities.
TEST_F(PatternAutomatonTest, PrioritiesPastTheWindowsWalkTheLists) {
  const std::vector<std::string> words = {".banana.", ".abcdefghijklmnopqrstuvwxyz.", ".nanana."};
  const std::vector<std::vector<std::string>> sets = {
      {"a300n", "n1a", "na2"},
      {"1abcdefghijklmnopq", "b1c", "q3r"},
      {"a1n", "n2a"},
  };
  const bool windowsBuilt[] = {false, false, true};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    OwnedTrie trie = trieOf(sets[k]);
    AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
#if defined(__SSE2__)
    EXPECT_EQ(build.automaton->windowed, windowsBuilt[k]) << k;
#endif
    for (const std::string& framed : words) {
      EXPECT_EQ(automatonGaps(*build.automaton, framed), trieGaps(*trie, framed)) << k << framed;
    }
    freeAutomaton(build.automaton);
  }
}

// Fewer symbols than the alphabet: the letters past them are outside, as
// for a set whose alphabet ends there.
TEST_F(PatternAutomatonTest, SymbolsPastTheCountAreOutsideTheAlphabet) {
  OwnedTrie trie = trieOf({"a1b", "b1z", "z1a"});
  AutomatonBuild build = buildAutomaton(*trie, 2);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  std::vector<std::int32_t> gaps = automatonGaps(*build.automaton, ".abzab.");
  EXPECT_EQ(gaps, (std::vector<std::int32_t>{0, 0, 1, 0, 0, 1, 0, 0}));
  freeAutomaton(build.automaton);
}

// Every request of the build refused in turn, for the built-in trie, a wide
// one, and one whose build starts over with lists: no automaton, one
// message, and every block given back.
TEST_F(PatternAutomatonTest, RefusedRequestsInTheAutomatonBuildGiveNoneAndNoLeak) {
  std::vector<std::string> wideSet;
  for (int i = 0; i < 3000; ++i) wideSet.push_back(std::string{'a', char('a' + i % 26), '1', char('a' + i / 26 % 26)});
  TrieBuild builtin = buildCallTrie(nullptr, moduleSink());
  const OwnedTrie builtinTrie(builtin.trie);
  ASSERT_EQ(builtin.outcome, TrieOutcome::built);
  OwnedTrie wide = trieOf(wideSet, NodeWidth::wide);
  OwnedTrie listed = trieOf({"b1c", "a300n", "n1a", "1abcdefghijklmnopq"});
  for (const PatternTrie* trie : {builtin.trie, wide.get(), listed.get()}) {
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
}

// The text as hyphenateWord writes it, word by word: runs of isLetter bytes
// framed and hyphenated, longer runs than longestWord copied, every other
// byte copied.
std::string trieText(const PatternTrie& trie, const std::string& text, const unsigned char* isLetter,
                     std::size_t longestWord, const WordStyle& style) {
  std::string expected;
  std::vector<char> room(2 * text.size() + 8);
  std::size_t p = 0;
  while (p < text.size()) {
    if (isLetter[static_cast<unsigned char>(text[p])] == 0) {
      expected += text[p++];
      continue;
    }
    std::size_t end = p;
    while (end < text.size() && isLetter[static_cast<unsigned char>(text[end])] != 0) ++end;
    const std::string word = text.substr(p, end - p);
    if (word.size() > longestWord) {
      expected += word;
    } else {
      const std::string framed = "." + word + ".";
      OutputText output{room.data(), 0};
      hyphenateWord(output, trie, framed.c_str(), style, moduleSink());
      expected.append(output.bytes, output.length);
    }
    p = end;
  }
  return expected;
}

std::string automatonText(const PatternAutomaton& automaton, const std::string& text, const unsigned char* isLetter,
                          std::size_t longestWord, const WordStyle& style) {
  std::vector<char> room(2 * text.size() + 1, '\x7F');
  OutputText output{room.data(), 0};
  hyphenateTextWithAutomaton(output, automaton, text.data(), text.size(), isLetter, longestWord, style);
  EXPECT_EQ(room[output.length], '\0');
  return std::string(output.bytes, output.length);
}

constexpr WordStyle plainStyle{'+', {2, 2}};

struct LetterTable {
  unsigned char isLetter[256];
  explicit LetterTable(const std::string& extra = "") {
    for (int c = 0; c < 256; ++c) isLetter[c] = static_cast<unsigned char>(isWordChar(static_cast<unsigned char>(c)));
    for (char c : extra) isLetter[static_cast<unsigned char>(c)] = 1;
  }
};

// Random texts with words of 0 to 40 letters (the short words that come out
// of the last window, the longer ones streamed, and both near the text's
// end), separators with NUL, full stops and bytes above 0x7F, under
// minimums and hyphens of every kind, with both forms of row entries: the
// same bytes as hyphenateWord on every word.
TEST_F(PatternAutomatonTest, TextWalkWritesWhatTheWordWalkWrites) {
  TrieBuild builtin = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(builtin.outcome, TrieOutcome::built);
  const LetterTable design;
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xDF\xE4\xF6\xFC\xC4\xD6\xDC";
  const std::string separators = std::string(" ,.;-'\n\t09\xE9\xA0\xFF", 13) + std::string(1, '\0');
  std::mt19937 random(20261226);
  const std::vector<Minimums> minimums = {{2, 2}, {1, 1}, {0, -5}, {3, 4}, {-1, 100}, {INT32_MAX, INT32_MIN}, {5, 1}};
  for (RowEntries entries : {RowEntries::distances, RowEntries::stateNumbers}) {
    AutomatonBuild build = buildAutomaton(*builtin.trie, alphabetSize, entries);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
    ASSERT_TRUE(automatonWalksText(*build.automaton));
    // Distances need the chunks near each other, which the allocator decides
    // (under valgrind they may not be): state numbers always stand in.
    if (entries == RowEntries::stateNumbers) {
      EXPECT_EQ(build.automaton->rowBase, nullptr);
    }
    for (int round = 0; round < 120; ++round) {
      std::string text;
      const int words = static_cast<int>(random() % 40);
      for (int w = 0; w < words; ++w) {
        const int length = random() % 4 == 0 ? static_cast<int>(random() % 41) : static_cast<int>(random() % 16);
        for (int k = 0; k < length; ++k) text += letters[random() % letters.size()];
        const int gap = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < gap; ++k) text += separators[random() % separators.size()];
      }
      const Minimums pair = minimums[static_cast<std::size_t>(round) % minimums.size()];
      const WordStyle style{round % 2 == 0 ? '+' : '\xAD', pair};
      const std::size_t longest = round % 5 == 0 ? 12 : text.size();
      ASSERT_EQ(automatonText(*build.automaton, text, design.isLetter, longest, style),
                trieText(*builtin.trie, text, design.isLetter, longest, style))
          << "round " << round;
    }
    freeAutomaton(build.automaton);
  }
  freeTrie(builtin.trie);
}

// The automaton's flags for a word are findBreaks' on the trie: words of 0
// to 40 letters in either case, the odd byte that is no symbol among them,
// under minimums of every kind.
TEST_F(PatternAutomatonTest, AutomatonFindsTheTriesBreaks) {
  TrieBuild builtin = buildCallTrie(nullptr, moduleSink());
  AutomatonBuild build = buildAutomaton(*builtin.trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  const std::string letters = std::string("abcdefghijklmnopqrstuvwxyzENRST\xDF\xE4\xF6\xFC\xC4-\xE9") + '\0';
  std::mt19937 random(26);
  const std::vector<Minimums> minimums = {{2, 2}, {1, 1}, {0, -3}, {4, 3}, {INT32_MIN, INT32_MAX}, {30, 0}};
  for (int round = 0; round < 3000; ++round) {
    std::string framed = ".";
    const int length = static_cast<int>(random() % 41);
    for (int k = 0; k < length; ++k) framed += letters[random() % letters.size()];
    framed += ".";
    const Minimums pair = minimums[static_cast<std::size_t>(round) % minimums.size()];
    std::vector<unsigned char> expected(framed.size(), 0x7F);
    std::vector<unsigned char> found(framed.size(), 0x7E);
    const auto* bytes = reinterpret_cast<const unsigned char*>(framed.data());
    ASSERT_EQ(findBreaks(*builtin.trie, bytes, framed.size(), pair, expected.data()), BreakOutcome::found);
    ASSERT_EQ(findBreaksWithAutomaton(*build.automaton, bytes, framed.size(), pair, found.data()),
              BreakOutcome::found);
    // The word alone: walked when it is all letters ('-' and the zero are
    // none), its flags untouched otherwise.
    const std::size_t n = framed.size() - 2;
    std::vector<unsigned char> alone(framed.size(), 0x7D);
    const bool lettersOnly = n > 0 && std::all_of(bytes + 1, bytes + 1 + n, [&](unsigned char c) {
      return builtin.trie->letters.isLetter[c] != 0;
    });
    ASSERT_EQ(findWordBreaksWithAutomaton(*build.automaton, bytes + 1, n, builtin.trie->letters.isLetter, pair,
                                          alone.data()),
              lettersOnly)
        << framed;
    expected.resize(framed.size() - 1);
    found.resize(framed.size() - 1);
    ASSERT_EQ(found, expected) << framed << " " << pair.left << " " << pair.right;
    EXPECT_EQ(alone.back(), 0x7D) << framed;
    alone.resize(framed.size() - 1);
    if (lettersOnly) {
      ASSERT_EQ(alone, expected) << framed << " alone, " << pair.left << " " << pair.right;
    } else {
      ASSERT_EQ(alone, std::vector<unsigned char>(framed.size() - 1, 0x7D)) << framed;
    }
  }
  freeAutomaton(build.automaton);
  freeTrie(builtin.trie);
}

// The call's form, the automaton over the trie's own nodes: the same text
// as the word walk on a trie of its own, and for the sets it can't hold
// (the root's record, a priority past the windows) the trie untouched.
TEST_F(PatternAutomatonTest, AutomatonOverTheTrieWritesTheSameText) {
  TrieBuild reference = buildCallTrie(nullptr, moduleSink());
  TrieBuild converted = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(converted.outcome, TrieOutcome::built);
  AutomatonBuild over = buildAutomatonOverTrie(*converted.trie);
  ASSERT_EQ(over.outcome, AutomatonOutcome::built);
  ASSERT_TRUE(automatonWalksText(*over.automaton));
  const LetterTable design;
  std::string text;
  for (int k = 0; k < 30; ++k) {
    text += "Die Silbentrennung der Donaudampfschiffahrtsgesellschaft \xFC" "bersetzt Fu\xDF" "ballergebnisse, ";
  }
  EXPECT_EQ(automatonText(*over.automaton, text, design.isLetter, text.size(), plainStyle),
            trieText(*reference.trie, text, design.isLetter, text.size(), plainStyle));
  freeAutomaton(over.automaton);
  freeTrie(converted.trie);
  freeTrie(reference.trie);
  for (const std::vector<std::string>& patterns :
       std::vector<std::vector<std::string>>{{"1", "a1b"}, {"a300b", "b1c"}, {"1abcdefghijklmnopq", "b1c"}}) {
    OwnedTrie trie = trieOf(patterns, NodeWidth::narrow);
    OwnedTrie untouched = trieOf(patterns, NodeWidth::narrow);
    EXPECT_EQ(buildAutomatonOverTrie(*trie).outcome, AutomatonOutcome::notHeld) << patterns[0];
    EXPECT_TRUE(sameNodes(*trie, *untouched)) << patterns[0];
  }
}

// Every request of the build over the trie refused in turn: no automaton,
// one message, every block given back, and the trie as it was, so that the
// call can walk it.
TEST_F(PatternAutomatonTest, RefusedRequestsOverTheTrieLeaveTheTrieWhole) {
  TrieBuild reference = buildCallTrie(nullptr, moduleSink());
  TrieBuild trie = buildCallTrie(nullptr, moduleSink());
  const ModuleHeapStats before = moduleHeapStats();
  for (std::uint64_t n = 1;; ++n) {
    capture.clear();
    failHeapRequest(n);
    AutomatonBuild build = buildAutomatonOverTrie(*trie.trie);
    failHeapRequest(0);
    if (build.outcome == AutomatonOutcome::built) {
      EXPECT_GE(n, 4u);
      freeAutomaton(build.automaton);
      break;
    }
    EXPECT_EQ(build.outcome, AutomatonOutcome::outOfMemory) << n;
    EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << n;
    EXPECT_EQ(moduleHeapStats().liveBlocks, before.liveBlocks) << n;
    EXPECT_EQ(moduleHeapStats().liveBytes, before.liveBytes) << n;
    ASSERT_TRUE(sameNodes(*trie.trie, *reference.trie)) << n;
  }
  freeTrie(trie.trie);
  freeTrie(reference.trie);
}

// Letters the design does not have (a table of the caller's, é a letter)
// and letters that are no symbol of the automaton (only a and b are) take
// the general forms of the walk, with the same bytes.
TEST_F(PatternAutomatonTest, TextWalkTakesAnyLetterTable) {
  OwnedTrie trie = trieOf({"a1b", "b1b", "1ba", "ab3a"}, NodeWidth::narrow);
  const LetterTable withAcute("\xE9");
  const LetterTable design;
  std::string text;
  for (int k = 0; k < 12; ++k) text += "abba \xE9" "abab ab\xE9" "ba ababcabab Abbabbabbabbabbaba, ";
  for (std::uint32_t symbols : {2u, static_cast<std::uint32_t>(alphabetSize)}) {
    AutomatonBuild build = buildAutomaton(*trie, symbols);
    ASSERT_EQ(build.outcome, AutomatonOutcome::built);
    for (const LetterTable* table : {&withAcute, &design}) {
      EXPECT_EQ(automatonText(*build.automaton, text, table->isLetter, text.size(), plainStyle),
                trieText(*trie, text, table->isLetter, text.size(), plainStyle))
          << symbols;
    }
    freeAutomaton(build.automaton);
  }
}

// Letters of a set with count symbols of its own: the full stop and count - 1
// further bytes of every kind (controls, punctuation, bytes above 0x7F),
// none of them a digit, NUL or a capital that a walk folds. A trie takes the
// first largestAlphabet of them.
LetterClasses wideLetters(std::uint32_t count, std::mt19937& random) {
  std::vector<unsigned char> bytes;
  for (int c = 1; c < 256; ++c) {
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    if (!(c >= '0' && c <= '9') && !capital && c != '.') bytes.push_back(static_cast<unsigned char>(c));
  }
  std::shuffle(bytes.begin(), bytes.end(), random);
  LetterClasses letters{};
  std::memset(letters.symbolOf, notASymbol, sizeof letters.symbolOf);
  std::memset(letters.slotOf, notASymbol, sizeof letters.slotOf);
  letters.symbolOf[static_cast<unsigned char>('.')] = letters.slotOf[static_cast<unsigned char>('.')] = 0;
  for (std::uint32_t k = 1; k < count; ++k) {
    letters.symbolOf[bytes[k - 1]] = letters.slotOf[bytes[k - 1]] = static_cast<unsigned char>(k);
    letters.isLetter[bytes[k - 1]] = 1;
  }
  letters.symbolCount = count;
  return letters;
}

// Random sets over alphabets of 60 to 127 symbols, on both node widths, by
// both builds and both forms of row entries, with and without a priority
// past the windows: every word's priorities as the trie walk's, its breaks
// as the reference model's (which holds only the patterns the trie holds),
// and the text walk's bytes as hyphenateWord's.
TEST_F(PatternAutomatonTest, WideAlphabetsWalkAsTheTrieAndTheReference) {
  std::mt19937 random(20261102);
  for (std::uint32_t count : {60u, 63u, 64u, 100u, 127u}) {
    const LetterClasses letters = wideLetters(count, random);
    std::string symbols;
    std::string outside;  // bytes of no symbol and no letter: separators
    for (int c = 1; c < 256; ++c) {
      const unsigned char position = letters.symbolOf[c];
      if (position != notASymbol && position < largestAlphabet) symbols += static_cast<char>(c);
      if (position == notASymbol && !(c >= '0' && c <= '9') && letters.slotOf[c] == notASymbol) {
        outside += static_cast<char>(c);
      }
    }
    std::string unheld;  // symbols past the trie's slots, when there are any
    for (int c = 1; c < 256; ++c) {
      if (letters.symbolOf[c] != notASymbol && letters.symbolOf[c] >= largestAlphabet) unheld += static_cast<char>(c);
    }
    const std::string wordLetters = symbols + unheld;
    std::vector<std::string> patterns;
    fuzzing::ReferencePatterns reference(true);
    for (int i = 0; i < 400; ++i) {
      std::string pattern;
      const int length = 1 + static_cast<int>(random() % 6);
      bool held = true;
      for (int k = 0; k <= length; ++k) {
        if (random() % 3 == 0) pattern += static_cast<char>('1' + random() % 9);
        if (k == length) break;
        const bool past = !unheld.empty() && random() % 20 == 0;
        held = held && !past;
        pattern += past ? unheld[random() % unheld.size()] : symbols[random() % symbols.size()];
      }
      patterns.push_back(pattern);
      if (held) reference.add(fuzzing::referencePattern(pattern.c_str()));
    }
    std::vector<std::string> words;
    std::string text;
    for (int i = 0; i < 200; ++i) {
      std::string word;
      const int length = static_cast<int>(random() % 24);
      for (int k = 0; k < length; ++k) word += wordLetters[random() % wordLetters.size()];
      words.push_back(word);
      text += word + outside[random() % outside.size()];
    }
    for (bool lists : {false, true}) {
      if (lists) patterns.push_back(std::string(1, symbols[1]) + "300" + symbols[2]);
      for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
        const OwnedTrie trie = trieOf(patterns, width, letters);
        ASSERT_NE(trie, nullptr);
        ASSERT_EQ(trie->slotCount, largestAlphabet);
        std::vector<AutomatonBuild> builds = {buildAutomaton(*trie, alphabetSize, RowEntries::distances),
                                              buildAutomaton(*trie, alphabetSize, RowEntries::stateNumbers)};
        OwnedTrie own = trieOf(patterns, width, letters);
        const AutomatonBuild over = buildAutomatonOverTrie(*own);
        EXPECT_EQ(over.outcome, lists ? AutomatonOutcome::notHeld : AutomatonOutcome::built) << count;
        if (over.outcome == AutomatonOutcome::built) builds.push_back(over);
        for (const AutomatonBuild& build : builds) {
          ASSERT_EQ(build.outcome, AutomatonOutcome::built) << count;
          EXPECT_EQ(automatonWalksText(*build.automaton), !lists) << count;
          for (const std::string& word : words) {
            const std::string framed = "." + word + ".";
            const std::vector<std::int32_t> gaps = automatonGaps(*build.automaton, framed);
            ASSERT_EQ(gaps, trieGaps(*trie, framed)) << count << " symbols, " << framed;
            ASSERT_EQ(fuzzing::breaksOf(gaps, 1, 1), reference.breaks(word, 1, 1)) << count << " symbols, " << framed;
          }
          if (automatonWalksText(*build.automaton)) {
            EXPECT_EQ(automatonText(*build.automaton, text, letters.isLetter, text.size(), plainStyle),
                      trieText(*trie, text, letters.isLetter, text.size(), plainStyle))
                << count;
          }
          freeAutomaton(build.automaton);
        }
      }
    }
  }
}

// A trie of a set with letters of its own: 500 patterns over a-z and the
// Latin-1 e acute, n tilde and c cedilla, and the extra ones; 63 slots a
// node.
OwnedTrie ownLettersTrie(const std::vector<std::string>& extra = {}, NodeWidth width = NodeWidth::narrow) {
  std::mt19937 random(63);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz\xE9\xF1\xE7";
  std::vector<std::string> patterns;
  for (int i = 0; i < 500; ++i) {
    std::string pattern;
    for (int k = 0; k < 4; ++k) {
      pattern += letters[random() % letters.size()];
      if (random() % 3 == 0) pattern += static_cast<char>('1' + random() % 5);
    }
    patterns.push_back(pattern);
  }
  patterns.insert(patterns.end(), extra.begin(), extra.end());
  LetterClasses own = designLetterClasses;
  for (const std::string& pattern : patterns) {
    addPatternLetters(own, reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size());
  }
  return trieOf(patterns, width, own);
}

// What the rows of a set with its own letters can't hold is left to the
// trie walk as the design's: fewer design symbols than all (the own letters
// would lose their places), a pattern with more priorities than a list
// takes; over the trie, a priority past the windows, with the trie as it
// was. No message shows.
TEST_F(PatternAutomatonTest, OwnLetterSetsTheAutomatonCannotHoldAreLeftToTheTrie) {
  const OwnedTrie trie = ownLettersTrie();
  ASSERT_EQ(trie->slotCount, largestAlphabet);
  EXPECT_EQ(buildAutomaton(*trie, 2).outcome, AutomatonOutcome::notHeld);
  EXPECT_EQ(buildAutomaton(*trie, alphabetSize + 1).outcome, AutomatonOutcome::notHeld);
  std::string longPattern = "\xE9";
  for (std::uint32_t i = 0; i <= largestOwnPriorities; ++i) longPattern += "a1";
  const OwnedTrie manyPriorities = ownLettersTrie({longPattern});
  EXPECT_EQ(buildAutomaton(*manyPriorities).outcome, AutomatonOutcome::notHeld);
  for (const std::string& pattern : {std::string("\xE9" "300n"), std::string("1\xE9" "bcdefghijklmnopq")}) {
    OwnedTrie converted = ownLettersTrie({pattern});
    const OwnedTrie untouched = ownLettersTrie({pattern});
    EXPECT_EQ(buildAutomatonOverTrie(*converted).outcome, AutomatonOutcome::notHeld) << pattern;
    EXPECT_TRUE(sameNodes(*converted, *untouched)) << pattern;
  }
  EXPECT_TRUE(capture.messages().empty());
}

// Every request of both builds refused in turn, for a set with its own
// letters on both node widths: no automaton, one message, every block given
// back, and over the trie the trie as it was.
TEST_F(PatternAutomatonTest, RefusedRequestsForOwnLetterSetsGiveNoneAndNoLeak) {
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    const OwnedTrie reference = ownLettersTrie({}, width);
    const auto checkRefused = [&](const AutomatonBuild& build, const testing::RefusedRequest& refused) {
      if (!refused.reached) {
        EXPECT_EQ(build.outcome, AutomatonOutcome::built);
        freeAutomaton(build.automaton);
        return;
      }
      EXPECT_EQ(build.outcome, AutomatonOutcome::outOfMemory) << refused.number;
      EXPECT_EQ(build.automaton, nullptr) << refused.number;
      EXPECT_EQ(capture.messages(), std::vector<std::string>{messageOutOfMemory}) << refused.number;
    };
    testing::refuseEachRequest(
        [&] {
          capture.clear();
          return buildAutomaton(*reference);
        },
        checkRefused);
    OwnedTrie trie = ownLettersTrie({}, width);
    testing::refuseEachRequest(
        [&] {
          capture.clear();
          return buildAutomatonOverTrie(*trie);
        },
        [&](const AutomatonBuild& build, const testing::RefusedRequest& refused) {
          if (refused.reached) {
            EXPECT_TRUE(sameNodes(*trie, *reference)) << refused.number;
          }
          checkRefused(build, refused);
        });
  }
}

// A call's choice: the built-in set's automaton from automatonTextBytes on;
// a set of more than automatonTextNodes nodes from as many more bytes as it
// has more nodes. Below, the trie is left as it was.
TEST_F(PatternAutomatonTest, TextsLongEnoughForTheTriesNodesTakeTheAutomaton) {
  std::vector<std::string> patterns;
  for (int i = 0; i < 26 * 26 * 26; ++i) {
    patterns.push_back(std::string{char('a' + i % 26), '1', char('a' + i / 26 % 26), char('a' + i / 676)});
  }
  TrieBuild builtin = buildCallTrie(nullptr, moduleSink());
  const OwnedTrie builtinTrie(builtin.trie);
  OwnedTrie large = trieOf(patterns, NodeWidth::narrow);
  const OwnedTrie untouched = trieOf(patterns, NodeWidth::narrow);
  ASSERT_GT(large->nodeCount, automatonTextNodes + automatonTextNodes / 2);
  const std::uint64_t largeBytes = automatonTextBytes * large->nodeCount / automatonTextNodes;
  for (PatternTrie* trie : {builtin.trie, large.get()}) {
    const std::uint64_t bytes = trie == builtin.trie ? automatonTextBytes : largeBytes;
    EXPECT_EQ(automatonForText(*trie, bytes - 1), nullptr) << trie->nodeCount;
    EXPECT_TRUE(sameNodes(*large, *untouched));
    PatternAutomaton* automaton = automatonForText(*trie, bytes);
    EXPECT_NE(automaton, nullptr) << trie->nodeCount;
    freeAutomaton(automaton);
  }
}

}  // namespace
}  // namespace syllabix
