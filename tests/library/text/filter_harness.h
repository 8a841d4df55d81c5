// What the filter tests share: a hyphenator over the built-in set (or a
// pattern file) that owns its trie, and a filter's input given in pieces
// with its output taken in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "library/sets/named_sets.h"
#include "library/text/filter_stream.h"
#include "library/text/hyphenator.h"

namespace syllabix::testing {

// A trie and the hyphenator over it, for a filter's whole life.
class TestRun {
 public:
  explicit TestRun(std::size_t longestWord = 4096, Minimums minimums = {2, 2},
                   const std::string& patternPath = std::string())
      : hyphenator_(longestWord, minimums) {
    const library::NamedSet& set = library::defaultNamedSet();
    const TrieBuild built = patternPath.empty() ? library::buildNamedSetTrie(set, silentSink).build
                                                : buildFileTrie(patternPath.c_str(), silentSink);
    trie_.reset(built.trie);
    if (trie_ != nullptr) hyphenator_.useTrie(*trie_);
  }
  bool ready() const { return trie_ != nullptr && hyphenator_.ready(); }
  const library::Hyphenator& hyphenator() const { return hyphenator_; }
  void expectText(std::uint64_t textBytes) const { hyphenator_.expectText(textBytes); }

 private:
  OwnedTrie trie_;
  library::Hyphenator hyphenator_;
};

// A filter's outcome and the bytes it wrote.
struct Filtered {
  library::FilterOutcome outcome;
  std::string output;
  bool ok() const { return outcome.ok(); }
};

// Gives the input in gives of giveBytes (all at once for SIZE_MAX), then
// finishes; the outcome.
inline library::FilterOutcome giveInPieces(library::Filter& filter, const std::string& input,
                                           std::size_t giveBytes = SIZE_MAX) {
  giveBytes = std::max<std::size_t>(giveBytes, 1);
  for (std::size_t p = 0; p < input.size() && filter.outcome().ok(); p += std::min(giveBytes, input.size() - p)) {
    filter.give(input.data() + p, std::min(giveBytes, input.size() - p));
  }
  return filter.finish();
}

}  // namespace syllabix::testing
