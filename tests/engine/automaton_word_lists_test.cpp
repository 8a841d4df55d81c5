// Every word of the large German lists through the built-in set three ways:
// the automaton's priorities against the trie walk's, value for value; its
// breaks against the reference model's; and its hyphenation against
// hyphenateWord's, letter for letter. A test program of its own, outside
// the memcheck run, which would take minutes over 640,000 words.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"
#include "fuzz/reference_model.h"
#include "fuzz/automaton_walk.h"
#include "scripting/report_message.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using fuzzing::automatonGaps;
using fuzzing::breaksOf;
using testing::EngineTest;
using testing::readFile;
using fuzzing::trieGaps;
using testing::utf8ToLatin1;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (end > from) lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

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
                  const PatternTrie& trie, const PatternAutomaton& automaton, ListResult& result) {
  const fuzzing::ReferencePatterns& reference = fuzzing::builtinReference();
  std::vector<char> room;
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
    ++result.words;
    if (gaps != trieGaps(trie, framed) || ours != trieWalk || ours != expected) {
      if (result.differing++ == 0) {
        result.firstDifference = word + ": automaton " + ours + ", trie walk " + trieWalk + ", reference " + expected;
      }
    }
  }
}

class AutomatonWordLists : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutomatonWordLists, EveryWordAsTheTrieWalkAndTheReference) {
  const std::vector<std::string> words = linesOf(utf8ToLatin1(readFile(GetParam())));
  ASSERT_GT(words.size(), 200000u) << GetParam() << " is missing or short";
  TrieBuild call = buildCallTrie(nullptr, moduleSink());
  ASSERT_EQ(call.outcome, TrieOutcome::built);
  AutomatonBuild build = buildAutomaton(*call.trie, alphabetSize);
  ASSERT_EQ(build.outcome, AutomatonOutcome::built);
  fuzzing::builtinReference();  // parsed once, before the threads read it

  const std::size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<ListResult> results(threads);
  std::vector<std::thread> running;
  for (std::size_t t = 0; t < threads; ++t) {
    running.emplace_back(compareWords, std::cref(words), t, threads, std::cref(*call.trie),
                         std::cref(*build.automaton), std::ref(results[t]));
  }
  for (std::thread& thread : running) thread.join();
  std::size_t compared = 0;
  for (const ListResult& result : results) {
    compared += result.words;
    EXPECT_EQ(result.differing, 0u) << result.firstDifference;
  }
  EXPECT_EQ(compared, words.size());
  freeAutomaton(build.automaton);
  freeTrie(call.trie);
}

INSTANTIATE_TEST_SUITE_P(Debian, AutomatonWordLists,
                         ::testing::Values(SYLLABIX_NGERMAN_WORDS, SYLLABIX_OGERMAN_WORDS));

}  // namespace
}  // namespace syllabix
