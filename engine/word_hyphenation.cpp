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
// Entry p is the gap before w[p]; every record that matches from start i
// raises entries i to i + m.
void matchAllStarts(const PatternTrie& trie, const unsigned char* word, std::size_t length,
                    std::int32_t* gapPriorities) {
  for (std::size_t start = 0; start < length; ++start) {
    const TrieNode* node = &trie.root();
    std::size_t consumed = 0;
    for (;;) {
      if (node->pattern != noRecord) {
        const PatternRecord& record = trie.record(node->pattern);
        std::int32_t* gaps = gapPriorities + start;
        for (std::uint32_t k = 0; k <= record.symbolCount; ++k) {
          if (record.values[k] > gaps[k]) gaps[k] = record.values[k];
        }
      }
      if (start + consumed == length) break;
      std::int32_t slot = symbolIndex[foldCase(word[start + consumed])];
      if (slot >= alphabetSize) break;
      std::uint32_t child = node->children[slot];
      if (child == noNode) break;
      node = &trie.node(child);
      ++consumed;
    }
  }
}

// Letters 1 to n with a hyphen character before letter k + 1 where the gap
// is odd, k >= leftMin and n - k >= rightMin. Never after the last letter.
void emitLetters(OutputText& output, const unsigned char* word, std::size_t length,
                 const std::int32_t* gapPriorities) {
  const auto letterCount = static_cast<std::int64_t>(length - 2);
  const std::int64_t leftMin = hyphenationSettings.leftMin;
  const std::int64_t rightMin = hyphenationSettings.rightMin;
  char* out = output.bytes + output.length;
  for (std::size_t t = 1; t + 1 < length; ++t) {
    const auto before = static_cast<std::int64_t>(t - 1);
    if ((gapPriorities[t] & 1) != 0 && before >= leftMin && letterCount - before >= rightMin) {
      *out++ = hyphenationSettings.hyphenChar;
    }
    *out++ = static_cast<char>(word[t]);
  }
  *out = '\0';
  output.length = static_cast<std::size_t>(out - output.bytes);
}

}  // namespace

void hyphenateWord(OutputText& output, const PatternTrie& trie, const char* framedWord) {
  const auto* word = reinterpret_cast<const unsigned char*>(framedWord);
  const std::size_t length = std::strlen(framedWord);
  if (length < 2) return;

  std::int32_t shortWordGaps[shortWordLetters + 3];
  std::int32_t* gapPriorities = shortWordGaps;
  if (length + 1 > sizeof shortWordGaps / sizeof shortWordGaps[0]) {
    gapPriorities = nullptr;
    if (length + 1 <= std::numeric_limits<std::size_t>::max() / sizeof(std::int32_t)) {
      gapPriorities = static_cast<std::int32_t*>(checkedAlloc(sizeof(std::int32_t) * (length + 1)));
    }
    if (gapPriorities == nullptr) {
      // No priorities: the letters go out as they are.
      std::memcpy(output.bytes + output.length, framedWord + 1, length - 2);
      output.length += length - 2;
      output.bytes[output.length] = '\0';
      return;
    }
  }
  std::memset(gapPriorities, 0, sizeof(std::int32_t) * (length + 1));
  matchAllStarts(trie, word, length, gapPriorities);
  emitLetters(output, word, length, gapPriorities);
  if (gapPriorities != shortWordGaps) releaseBlock(gapPriorities);
}

}  // namespace syllabix
