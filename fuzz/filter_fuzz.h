// What the two filter targets share: an input of two setting bytes and a
// text, the filter run over it once in one block and once in cut gives,
// and the checks that hold for both filters.
//
// Input: byte 0 the settings (bit 0 UTF-8, else Latin-1; bits 1-2 the
// hyphen, from the target's table; bit 3 a hyphenator whose longest word is
// 16 letters, else 4096; bits 4-7 the cut gives' size less one), byte 1 the
// cut run's block size less one, the rest the text.
//
// Checks: the cut gives end as the one block does (the same outcome, with
// its offset and byte), and give its output when it succeeded; a failed
// run writes a prefix of the text with hyphens. When the hyphen is not in
// the text, deleting it gives the text back, and every hyphen stands
// between two letters (the target says what a letter is next to a position
// of its output). The module heap holds the same blocks after each run as
// before. For one input in four a third run refuses one of the filter's
// heap requests: outOfMemory (or the outcome of the cut run, when a word's
// storage was refused and the word went out without breaks), and every
// block back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/module_heap.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "fuzz/fuzz_check.h"
#include "library/sets/named_sets.h"
#include "library/text/filter_stream.h"
#include "library/text/hyphenator.h"
#include "library/text/text_encoding.h"

namespace syllabix::fuzzing {

struct FilterCase {
  library::TextEncoding encoding;
  std::string hyphen;  // what stands at a break in the output
  bool engineHyphen;   // the text filter's one-byte hyphen, written by the engine
  bool shortWords;
  std::size_t readBytes;
  std::size_t blockBytes;
  std::string text;
};

struct FilterAnswer {
  library::FilterOutcome outcome;
  std::string output;
  bool outOfMemory;  // the filter's storage or a word's was refused
  bool ok() const { return outcome.ok(); }
};

// A filter run over the case, into sink, in one block or (cut) in gives of
// readBytes and blocks of blockBytes.
using FilterFunction = library::FilterOutcome (*)(const library::Hyphenator& hyphenator, const FilterCase& c,
                                                  bool cut, library::ByteSink& sink);

inline library::FilterLimits limitsOf(const FilterCase& c, bool cut) {
  return library::FilterLimits{cut ? c.blockBytes : c.text.size() + 1};
}

// The case's text given to the filter, whole or in gives of readBytes.
inline library::FilterOutcome giveCase(library::Filter& filter, const FilterCase& c, bool cut) {
  const std::size_t giveBytes = cut ? c.readBytes : c.text.size() + 1;
  for (std::size_t p = 0; p < c.text.size(); p += giveBytes) {
    const std::size_t count = c.text.size() - p < giveBytes ? c.text.size() - p : giveBytes;
    if (!filter.give(c.text.data() + p, count).ok()) break;
  }
  return filter.finish();
}

// The built-in set's trie and a hyphenator over it.
struct SharedRun {
  explicit SharedRun(std::size_t longestWord) : hyphenator(longestWord, Minimums{2, 2}) {
    const library::NamedSet& set = library::defaultNamedSet();
    trie.reset(library::buildNamedSetTrie(set, silentSink).build.trie);
    require(trie != nullptr && hyphenator.ready(), "the built-in set does not start");
    hyphenator.useTrie(*trie);
  }
  OwnedTrie trie;
  library::Hyphenator hyphenator;
};

// One trie per longest word for the whole fuzzing run: building the
// built-in set for every input would be most of the work.
inline const library::Hyphenator& sharedRun(bool shortWords) {
  static std::unique_ptr<SharedRun> runs[2];
  std::unique_ptr<SharedRun>& run = runs[shortWords ? 1 : 0];
  if (run == nullptr) {
    run = std::make_unique<SharedRun>(shortWords ? 16 : 4096);
    // The run of long words walks with the automaton, as a long stream
    // would, the other with the trie.
    if (!shortWords) run->hyphenator.expectText(library::Hyphenator::streamBytesKnown);
  }
  return run->hyphenator;
}

inline FilterAnswer runFilter(FilterFunction filter, const FilterCase& c, bool cut) {
  const library::Hyphenator& hyphenator = sharedRun(c.shortWords);
  FilterAnswer answer{};
  {
    HeapBalance balance;
    library::StringSink sink(answer.output);
    answer.outcome = filter(hyphenator, c, cut, sink);
    answer.outOfMemory = answer.outcome.kind == library::FilterEnd::outOfMemory || hyphenator.storageRefused();
    balance.requireBalanced();
  }
  return answer;
}

inline bool sameEnd(const library::FilterOutcome& a, const library::FilterOutcome& b) {
  return a.kind == b.kind && a.offset == b.offset && a.byte == b.byte && a.label == b.label;
}

// The case an input of at least two bytes describes.
inline FilterCase filterCase(bool textFilter, const std::uint8_t* data, std::size_t size, const std::string* hyphens) {
  FilterCase c;
  c.encoding = (data[0] & 1) != 0 ? library::TextEncoding::utf8 : library::TextEncoding::latin1;
  c.hyphen = hyphens[(data[0] >> 1) & 3];
  c.engineHyphen = c.hyphen.size() == 1 && c.hyphen[0] != library::hyphenMarker && textFilter;
  c.shortWords = (data[0] & 8) != 0;
  c.readBytes = 1 + (data[0] >> 4);
  c.blockBytes = 1 + data[1];
  c.text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  return c;
}

// isLetterBefore(output, p): a letter ends right before position p;
// isLetterAt(output, p): one starts at p. insertsHyphen false: the filter
// takes out what is not the case's hyphen (--strip of the soft hyphens),
// so the output is no text with hyphens put in.
template <typename LetterBefore, typename LetterAt>
void checkFilter(FilterFunction filter, bool textFilter, const std::uint8_t* data, std::size_t size,
                 const std::string* hyphens, LetterBefore isLetterBefore, LetterAt isLetterAt,
                 bool insertsHyphen = true) {
  if (size < 2) return;
  failHeapRequest(0);
  const FilterCase c = filterCase(textFilter, data, size, hyphens);

  const FilterAnswer whole = runFilter(filter, c, false);
  const FilterAnswer cut = runFilter(filter, c, true);
  if (!sameEnd(cut.outcome, whole.outcome)) {
    fuzzFailure("cut gives change the outcome", std::to_string(static_cast<int>(whole.outcome.kind)) + " against " +
                                                     std::to_string(static_cast<int>(cut.outcome.kind)));
  }
  if (whole.ok()) require(whole.output == cut.output, "cut gives change the output");

  if (insertsHyphen && c.text.find(c.hyphen) == std::string::npos) {
    for (const FilterAnswer* answer : {&whole, &cut}) {
      const std::string& output = answer->output;
      std::string kept;
      for (std::size_t p = 0; p < output.size();) {
        if (output.compare(p, c.hyphen.size(), c.hyphen) != 0) {
          kept += output[p++];
          continue;
        }
        if (!isLetterBefore(c, output, p) || !isLetterAt(c, output, p + c.hyphen.size())) {
          fuzzFailure("a hyphen not between two letters", "output position " + std::to_string(p));
        }
        p += c.hyphen.size();
      }
      if (answer->ok()) {
        require(kept == c.text, "deleting the hyphens does not give the text back");
      } else {
        require(c.text.compare(0, kept.size(), kept) == 0, "a failed run writes what is not the text's start");
      }
    }
  }

  // Storage refused: the filter's own requests, the trie's are made.
  const std::uint64_t hash = inputHash(data, size);
  if (hash % 4 == 0) {
    std::uint64_t requests = 0;
    {
      const ModuleHeapStats before = moduleHeapStats();
      runFilter(filter, c, true);
      requests = moduleHeapStats().requests - before.requests;
    }
    if (requests > 0) {
      refuseOneRequest(hash / 4, requests);
      const FilterAnswer refused = runFilter(filter, c, true);
      failHeapRequest(0);
      if (refused.outOfMemory) {
        // A word's own storage refused: the word goes out without breaks.
        require(refused.outcome.kind == library::FilterEnd::outOfMemory || sameEnd(refused.outcome, cut.outcome),
                "out of memory changes the outcome");
      } else {
        require(sameEnd(refused.outcome, cut.outcome) && refused.output == cut.output,
                "a refused request that was not made changes the answer");
      }
    }
  }
}

}  // namespace syllabix::fuzzing
