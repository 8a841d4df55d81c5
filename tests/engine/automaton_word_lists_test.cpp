// Every word of the large German lists through each named set (the built-in
// set, and TeX's three with their own letters) three ways: the automaton's
// priorities against the trie walk's, value for value; its breaks against
// the reference model's, and its break flags against findBreaks'; and its
// hyphenation against hyphenateWord's, letter for letter. Then the lists as one text each, through the text walk
// of the automaton over the trie's own nodes, against the trie's word by
// word. A test program of its own, outside the memcheck run, which would
// take minutes over 640,000 words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/text_walk.h"
#include "engine/word_hyphenation.h"
#include "fuzz/automaton_walk.h"
#include "fuzz/reference_model.h"
#include "library/patterns/pattern_import.h"
#include "library/sets/named_sets.h"
#include "scripting/report_message.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using fuzzing::automatonGaps;
using fuzzing::breaksOf;
using testing::EngineTest;
using testing::linesOf;
using testing::readFile;
using fuzzing::trieGaps;
using testing::utf8ToLatin1;

// "Kinder" and breaks before letters 3 -> "Kin+der".
std::string withBreaks(const std::string& word, const std::vector<bool>& breaks) {
  std::string out;
  for (std::size_t t = 0; t < word.size(); ++t) {
    if (t < breaks.size() && breaks[t]) out += '+';
    out += word[t];
  }
  return out;
}

struct ListResult {
  std::size_t words = 0;
  std::size_t differing = 0;
  std::string firstDifference;
};

// Words first, first + step, ...: the checks of one thread. hyphenateWord
// only reads the settings and the trie, and words of this length take no
// heap block, so threads may share them.
void compareWords(const std::vector<std::string>& words, std::size_t first, std::size_t step,
                  const PatternTrie& trie, const PatternAutomaton& automaton,
                  const fuzzing::ReferencePatterns& reference, ListResult& result) {
  std::vector<char> room;
  std::vector<unsigned char> trieFlags;
  std::vector<unsigned char> automatonFlags;
  for (std::size_t i = first; i < words.size(); i += step) {
    const std::string& word = words[i];
    const std::string framed = "." + word + ".";
    const std::vector<std::int32_t> gaps = automatonGaps(automaton, framed);
    const std::string ours = withBreaks(word, breaksOf(gaps, 2, 2));
    room.assign(2 * framed.size() + 1, '\0');
    OutputText output{room.data(), 0};
    hyphenateWord(output, trie, framed.c_str(), WordStyle{'+', {2, 2}}, moduleSink());
    const std::string trieWalk(output.bytes, output.length);
    const std::string expected = withBreaks(word, reference.breaks(word, 2, 2));
    const auto* bytes = reinterpret_cast<const unsigned char*>(framed.data());
    trieFlags.assign(framed.size(), 0x7F);
    automatonFlags.assign(framed.size(), 0x7E);
    const bool flagsAlike =
        findBreaks(trie, bytes, framed.size(), {2, 2}, trieFlags.data()) == BreakOutcome::found &&
        findBreaksWithAutomaton(automaton, bytes, framed.size(), {2, 2}, automatonFlags.data()) ==
            BreakOutcome::found &&
        std::equal(trieFlags.begin(), trieFlags.end() - 1, automatonFlags.begin());
    ++result.words;
    if (gaps != trieGaps(trie, framed) || ours != trieWalk || ours != expected || !flagsAlike) {
      if (result.differing++ == 0) {
        result.firstDifference = word + ": automaton " + ours + ", trie walk " + trieWalk + ", reference " + expected;
      }
    }
  }
}

// The built-in set as the plug-in builds it (no name), or a TeX set as the
// library opens it, from its image.
struct NamedTable {
  const char* name;
  const char* setName;
};
const NamedTable namedTables[] = {
    {"builtin", nullptr},
    {"de_1901", "de-1901"},
    {"de_1996", "de-1996"},
    {"de_ch_1901", "de-ch-1901"},
};

TrieBuild buildNamed(const NamedTable& set) {
  if (set.setName == nullptr) return buildCallTrie(nullptr, moduleSink());
  return library::buildNamedSetTrie(*library::findNamedSet(set.setName), moduleSink()).build;
}

// The reference model of a set: the built-in one, or the patterns the
// importer makes of a TeX set's .tex file, with every letter a symbol, so
// that the image is checked against its source.
fuzzing::ReferencePatterns referenceOf(const NamedTable& set) {
  if (set.setName == nullptr) return fuzzing::builtinReference();
  fuzzing::ReferencePatterns patterns(true);
  const std::string tex = readFile(SYLLABIX_SOURCE_DIR "/tests/data/hyph-" + std::string(set.setName) + ".tex");
  for (const std::string& entry : library::importPatternSet(tex, Alphabet::ownLetters).patterns) {
    patterns.add(fuzzing::referencePattern(entry.c_str()));
  }
  return patterns;
}

class AutomatonWordLists : public EngineTest,
                           public ::testing::WithParamInterface<std::tuple<const char*, NamedTable>> {};

TEST_P(AutomatonWordLists, EveryWordAsTheTrieWalkAndTheReference) {
  const auto& [path, set] = GetParam();
  std::vector<std::string> words = linesOf(utf8ToLatin1(readFile(path)));
  std::erase(words, std::string());
  ASSERT_GT(words.size(), 200000u) << path << " is missing or short";
  TrieBuild call = buildNamed(set);
  const OwnedTrie callTrie(call.trie);
  ASSERT_EQ(call.outcome, TrieOutcome::built);
  EXPECT_EQ(call.trie->slotCount, set.setName == nullptr ? alphabetSize : largestAlphabet);
  AutomatonBuild build = buildAutomaton(*call.trie);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  ASSERT_TRUE(automatonWalksText(*build.automaton));
  const fuzzing::ReferencePatterns reference = referenceOf(set);

  const std::size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<ListResult> results(threads);
  std::vector<std::thread> running;
  for (std::size_t t = 0; t < threads; ++t) {
    running.emplace_back(compareWords, std::cref(words), t, threads, std::cref(*call.trie),
                         std::cref(*build.automaton), std::cref(reference), std::ref(results[t]));
  }
  for (std::thread& thread : running) thread.join();
  std::size_t compared = 0;
  for (const ListResult& result : results) {
    compared += result.words;
    EXPECT_EQ(result.differing, 0u) << set.name << ": " << result.firstDifference;
  }
  EXPECT_EQ(compared, words.size());
  freeAutomaton(build.automaton);

  // The list as one text, lines apart, through the automaton over a trie
  // of its own, as a long call walks it.
  std::string text;
  for (const std::string& word : words) text += word + "\n";
  std::vector<char> viaTrie(2 * text.size() + 1);
  std::vector<char> viaAutomaton(2 * text.size() + 1);
  std::vector<char> frame(text.size() + 3);
  const WordStyle style{'\xAD', {2, 2}};
  OutputText trieOutput{viaTrie.data(), 0};
  hyphenateWords(trieOutput, *call.trie, text.data(), text.size(), frame.data(), text.size(), style, moduleSink());
  TrieBuild own = buildNamed(set);
  const OwnedTrie ownTrie(own.trie);
  PatternAutomaton* over = automatonForText(*own.trie, text.size());
  ASSERT_NE(over, nullptr);
  OutputText automatonOutput{viaAutomaton.data(), 0};
  hyphenateWords(automatonOutput, *own.trie, text.data(), text.size(), nullptr, text.size(), style, moduleSink(),
                 over);
  freeAutomaton(over);
  ASSERT_EQ(automatonOutput.length, trieOutput.length) << set.name;
  EXPECT_EQ(std::string(viaAutomaton.data(), automatonOutput.length), std::string(viaTrie.data(), trieOutput.length))
      << set.name;
}

INSTANTIATE_TEST_SUITE_P(Debian, AutomatonWordLists,
                         ::testing::Combine(::testing::Values(SYLLABIX_NGERMAN_WORDS, SYLLABIX_OGERMAN_WORDS),
                                            ::testing::ValuesIn(namedTables)),
                         [](const auto& info) {
                           const bool ngerman = std::string(std::get<0>(info.param)) == SYLLABIX_NGERMAN_WORDS;
                           return std::string(std::get<1>(info.param).name) + (ngerman ? "_ngerman" : "_ogerman");
                         });

}  // namespace
}  // namespace syllabix
