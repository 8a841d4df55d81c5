// Fuzz target: a pattern text, one pattern per line (split at line feeds,
// each cut at its first zero byte), into tries of both node widths, by each
// way in:
// - parsePattern and insertParsedPattern: every record must be the reference parse
//   of its line, and insertParsedPattern must take exactly the records whose symbols
//   are all in the alphabet;
// - the one pass, insertWrittenPattern, with what it leaves over parsed;
// - the same bytes as a pattern file through buildCallTrie, against the
//   reference reads of the file rules.
// Every trie must keep its invariants (trie_invariants.h) and hold, for each
// letters string, the values of the last record inserted with it.
//
// Each trie then becomes an automaton: on the words of the input (each
// line's bytes without its digits, and all of them in one word) it must
// give the trie walk's gap priorities, and the reference model's breaks for
// the held patterns at minimums the input's hash picks.
//
// The same input then runs once more with one heap request refused (the
// input's hash picks which): patterns may be skipped, but the trie must stay
// whole, hold exactly the records that were taken, and give every block
// back.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "fuzz/automaton_walk.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_model.h"
#include "fuzz/trie_invariants.h"

namespace syllabix::fuzzing {
namespace {

std::vector<std::string> patternLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

// The input's words for the automaton: each line without its digits, and
// every line's in one word; at most wordLimit bytes each, since the
// reference model takes time in the square of a word's length.
std::vector<std::string> automatonWords(const std::vector<std::string>& lines) {
  constexpr std::size_t wordLimit = 64;
  std::vector<std::string> words;
  std::string all;
  for (const std::string& line : lines) {
    std::string word;
    for (char c : line.substr(0, line.find('\0'))) {
      if (c < '0' || c > '9') word += c;
    }
    word = word.substr(0, wordLimit);
    if (all.size() < wordLimit) all += word.substr(0, wordLimit - all.size());
    words.push_back(word);
  }
  words.push_back(all);
  return words;
}

// The automaton of the trie against the trie walk and the reference model
// of what the trie holds. Refused storage gives no automaton and leaves the
// heap as it was; a record past what a list takes leaves the trie walk.
void checkAutomaton(const PatternTrie& trie, const PatternMap& held, const std::vector<std::string>& lines,
                    std::uint64_t hash, bool storageToSpare) {
  HeapBalance balance;
  AutomatonBuild build = buildAutomaton(trie, alphabetSize);
  if (build.outcome != AutomatonOutcome::built) {
    require(build.automaton == nullptr, "a failed automaton build gave an automaton");
    bool tooLong = false;
    for (const auto& entry : held) {
      std::size_t nonzero = 0;
      for (std::int32_t value : entry.second) nonzero += value != 0 ? 1 : 0;
      tooLong = tooLong || nonzero > largestOwnPriorities;
    }
    require(build.outcome == AutomatonOutcome::notHeld ? tooLong : !storageToSpare,
            "the automaton build failed with storage to spare");
    balance.requireBalanced();
    return;
  }
  ReferencePatterns reference;
  for (const auto& entry : held) reference.add({entry.first, entry.second, true});
  const auto leftMin = static_cast<std::int32_t>((hash >> 8) % 5) - 1;
  const auto rightMin = static_cast<std::int32_t>((hash >> 16) % 5) - 1;
  for (const std::string& word : automatonWords(lines)) {
    const std::string framed = "." + word + ".";
    const std::vector<std::int32_t> gaps = automatonGaps(*build.automaton, framed);
    require(gaps == trieGaps(trie, framed), "the automaton's priorities differ from the trie walk's");
    require(breaksOf(gaps, leftMin, rightMin) == reference.breaks(word, leftMin, rightMin),
            "the automaton's breaks differ from the reference model's");
    if (automatonWalksText(*build.automaton)) {
      // The flags of the text walk's word form, as findBreaks gives them.
      const auto* bytes = reinterpret_cast<const unsigned char*>(framed.data());
      std::vector<unsigned char> viaTrie(framed.size());
      std::vector<unsigned char> viaAutomaton(framed.size());
      require(findBreaks(trie, bytes, framed.size(), {leftMin, rightMin}, viaTrie.data()) != BreakOutcome::found ||
                  (findBreaksWithAutomaton(*build.automaton, bytes, framed.size(), {leftMin, rightMin},
                                           viaAutomaton.data()) == BreakOutcome::found &&
                   std::equal(viaTrie.begin(), viaTrie.end() - 1, viaAutomaton.begin())),
              "the automaton's break flags differ from findBreaks'");
    }
  }
  freeAutomaton(build.automaton);
  balance.requireBalanced();
}

// Inserts every line into a new trie of the width, the general way or in
// one pass, and checks it. With storage to spare nothing may fail. Gives the
// number of heap requests made.
std::uint64_t insertAndCheck(const std::vector<std::string>& lines, NodeWidth width, bool onePass,
                             bool storageToSpare, std::uint64_t hash) {
  HeapBalance balance;
  LetterClasses letters;
  setDesignLetters(letters);
  PatternTrie* trie = newTrie(width, letters, moduleSink());
  if (trie == nullptr) {
    require(!storageToSpare, "newTrie failed with storage to spare");
    balance.requireBalanced();
    return balance.requests();
  }
  PatternMap expected;
  for (const std::string& line : lines) {
    ReferencePattern reference = referencePattern(line.c_str());
    const std::string text = line.substr(0, line.find('\0'));
    if (onePass && insertWrittenPattern(*trie, text.data(), text.size()) == 1) {
      require(reference.inAlphabet, "the one pass took a symbol outside the alphabet");
      expected[reference.letters] = reference.values;
      continue;
    }
    PatternRecord* record = parsePattern(*trie, text.data(), text.size());
    if (record == nullptr) {
      require(!storageToSpare, "parsePattern failed with storage to spare");
      continue;
    }
    requireRecordMatches(*record, reference);
    if (insertParsedPattern(*trie, record)) {
      require(reference.inAlphabet, "insertParsedPattern took a symbol outside the alphabet");
      expected[reference.letters] = reference.values;
    } else {
      require(!reference.inAlphabet || !storageToSpare, "insertParsedPattern refused a pattern in the alphabet");
    }
  }
  requireContents(walkTrie(*trie), expected);
  checkAutomaton(*trie, expected, lines, hash, storageToSpare);
  freeTrie(trie);
  balance.requireBalanced();
  return balance.requests();
}

// The bytes as a pattern file through the call's build: the trie of the
// reference reads, or out of memory when a request is refused.
std::uint64_t buildFileAndCheck(const std::string& path, const std::string& bytes, bool storageToSpare) {
  HeapBalance balance;
  TrieBuild call = buildCallTrie(path.c_str(), moduleSink());
  if (call.outcome != TrieOutcome::built) {
    require(!storageToSpare && call.outcome == TrieOutcome::outOfMemory, "the file build failed with storage to spare");
    balance.requireBalanced();
    return balance.requests();
  }
  require(call.trie->width == (bytes.size() < largestNodeNumber<NarrowNode> ? NodeWidth::narrow : NodeWidth::wide),
          "the file build chose the other width");
  ReferencePatterns reference;
  for (const ReferenceRead& read : referenceFileReads(bytes)) reference.add(referencePattern(read.text.c_str()));
  requireContents(walkTrie(*call.trie), reference.byLetters());
  freeTrie(call.trie);
  balance.requireBalanced();
  return balance.requests();
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  MessageLog messages;
  failHeapRequest(0);
  const std::vector<std::string> lines = patternLines(data, size);
  const std::uint64_t hash = inputHash(data, size);
  for (NodeWidth width : {NodeWidth::narrow, NodeWidth::wide}) {
    for (bool onePass : {false, true}) {
      const std::uint64_t requests = insertAndCheck(lines, width, onePass, true, hash);
      refuseOneRequest(hash, requests);
      insertAndCheck(lines, width, onePass, false, hash);
      failHeapRequest(0);
    }
  }
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("syllabix-trie-fuzz-" + std::to_string(getpid()) + ".pat")).string();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    fuzzFailure("cannot write the pattern file", path);
  }
  const std::uint64_t requests = buildFileAndCheck(path, bytes, true);
  refuseOneRequest(hash, requests);
  buildFileAndCheck(path, bytes, false);
  failHeapRequest(0);
  return 0;
}
