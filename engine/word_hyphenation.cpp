#include "engine/word_hyphenation.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/alphabet.h"
#include "engine/module_heap.h"

namespace syllabix {
namespace {

// framed word:   .  b  a  n  a  n  a  .
// gap index:    0  1  2  3  4  5  6  7  8
// Entry p is the gap before w[p]; a record that matches from start i
// raises entries i + gap of its priorities. slots[p] is w[p]'s alphabet
// position, folded once for all starts, and slots[length] is notASymbol, so
// that a walk ends at the word's end and at a byte outside the alphabet by
// the same test.
template <typename Node>
class TrieWalk {
 public:
  TrieWalk(const PatternTrie& trie, const unsigned char* slots, std::int32_t* gaps)
      : trie_(trie), node_(&nodeAt<Node>(trie, rootNode)), next_(slots), gaps_(gaps) {}

  // Applies the record of the node the walk is on and moves one letter on;
  // false when no node lies there.
  bool step() {
    const std::uint32_t number = node_->record;
    if (number != noRecord) {
      const StoredRecord& record = recordAt(trie_, number);
      for (std::uint32_t k = 0; k < record.count; ++k) {
        std::int32_t& gap = gaps_[record.priorities[k].gap];
        const std::int32_t value = record.priorities[k].value;
        gap = value > gap ? value : gap;
      }
    }
    const unsigned slot = *next_++;
    if (slot >= static_cast<unsigned>(alphabetSize)) return false;
    const std::uint32_t child = node_->children[slot];
    if (child == noNode) return false;
    node_ = &nodeAt<Node>(trie_, child);
    return true;
  }

 private:
  const PatternTrie& trie_;
  const Node* node_;
  const unsigned char* next_;
  std::int32_t* gaps_;
};

template <typename Node>
void matchAllStarts(const PatternTrie& trie, const unsigned char* slots, std::size_t length,
                    std::int32_t* gapPriorities) {
  // Two walks at a time: each waits on its own next node, not on the other.
  // 50.6 ms on the ogerman list against 56.3 ms for one walk at a time
  // (engine_benchmark, ours/hyphenate_word_list, fastest of 5).
  std::size_t start = 0;
  for (; start + 1 < length; start += 2) {
    TrieWalk<Node> first(trie, slots + start, gapPriorities + start);
    TrieWalk<Node> second(trie, slots + start + 1, gapPriorities + start + 1);
    bool firstGoesOn = true;
    bool secondGoesOn = true;
    while (firstGoesOn && secondGoesOn) {
      firstGoesOn = first.step();
      secondGoesOn = second.step();
    }
    while (firstGoesOn) firstGoesOn = first.step();
    while (secondGoesOn) secondGoesOn = second.step();
  }
  if (start < length) {
    TrieWalk<Node> last(trie, slots + start, gapPriorities + start);
    while (last.step()) {
    }
  }
}

// Letters 1 to n with a hyphen character before letter k + 1 where the gap
// is odd, k >= leftMin and n - k >= rightMin. Never before the first letter
// nor after the last.
// Breaks come without a pattern, so the hyphen character is written every
// time and kept only at a break; the letter then lands after it or on it.
void emitLetters(OutputText& output, const unsigned char* word, std::size_t length,
                 const std::int32_t* gapPriorities) {
  const auto letterCount = static_cast<std::int64_t>(length - 2);
  // The minimums leave the breaks before letters lo + 1 to hi + 1. The gap
  // before the first letter is never a break, whatever leftMin says.
  const std::int64_t lo = hyphenationSettings.leftMin > 1 ? hyphenationSettings.leftMin : 1;
  const std::int64_t hi = letterCount - hyphenationSettings.rightMin;
  const char hyphenChar = hyphenationSettings.hyphenChar;
  const unsigned char* letters = word + 1;
  char* out = output.bytes + output.length;
  for (std::int64_t k = 0; k < letterCount; ++k) {
    *out = hyphenChar;
    out += (gapPriorities[k + 1] & 1) & static_cast<int>(k >= lo) & static_cast<int>(k <= hi);
    *out++ = static_cast<char>(letters[k]);
  }
  *out = '\0';
  output.length = static_cast<std::size_t>(out - output.bytes);
}

}  // namespace

void hyphenateWord(OutputText& output, const PatternTrie& trie, const char* framedWord) {
  const auto* word = reinterpret_cast<const unsigned char*>(framedWord);
  const std::size_t length = std::strlen(framedWord);
  if (length < 2) return;

  // The priorities and the slots of the word: on the stack for a short
  // word, else one block with the slots behind the priorities.
  std::int32_t shortWordGaps[shortWordLetters + 3];
  unsigned char shortWordSlots[shortWordLetters + 3];
  std::int32_t* gapPriorities = shortWordGaps;
  unsigned char* slots = shortWordSlots;
  if (length + 1 > shortWordLetters + 3) {
    constexpr std::size_t bytesPerGap = sizeof(std::int32_t) + 1;
    gapPriorities = nullptr;
    if (length + 1 <= std::numeric_limits<std::size_t>::max() / bytesPerGap) {
      gapPriorities = static_cast<std::int32_t*>(checkedAlloc(bytesPerGap * (length + 1)));
    }
    if (gapPriorities == nullptr) {
      // No priorities: the letters go out as they are.
      std::memcpy(output.bytes + output.length, framedWord + 1, length - 2);
      output.length += length - 2;
      output.bytes[output.length] = '\0';
      return;
    }
    slots = reinterpret_cast<unsigned char*>(gapPriorities + length + 1);
  }
  for (std::size_t p = 0; p < length; ++p) {
    // Most letters are small already; folding is for the few others.
    std::int32_t slot = symbolIndex[word[p]];
    if (slot >= alphabetSize) slot = symbolIndex[foldCase(word[p])];
    gapPriorities[p] = 0;
    slots[p] = static_cast<unsigned char>(slot);
  }
  gapPriorities[length] = 0;
  slots[length] = static_cast<unsigned char>(notASymbol);
  if (trie.width == NodeWidth::narrow) {
    matchAllStarts<NarrowNode>(trie, slots, length, gapPriorities);
  } else {
    matchAllStarts<WideNode>(trie, slots, length, gapPriorities);
  }
  emitLetters(output, word, length, gapPriorities);
  if (gapPriorities != shortWordGaps) releaseBlock(gapPriorities);
}

}  // namespace syllabix
