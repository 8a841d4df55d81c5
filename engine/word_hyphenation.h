// Liang's method on one framed word: match every pattern at every start,
// keep the highest priority per gap, emit the letters with a hyphen
// character before each odd gap that the minimums allow.
//
// One priorities array and one array of the word's alphabet positions per
// word (on the stack for words up to shortWordLetters letters, one block
// from checkedAlloc beyond); no other allocation while matching. A word
// whose priorities cannot be had is appended whole, without breaks.
#pragma once

#include <cstddef>

#include "engine/pattern_trie.h"

namespace syllabix {

// A zero-terminated text that words are appended to. The caller provides
// the room: 2n bytes more for an n-letter word, besides the zero.
struct OutputText {
  char* bytes;
  std::size_t length;
};

inline constexpr std::size_t shortWordLetters = 254;

// framedWord is "." + letters + "." and zero-terminated. Reads symbolIndex
// and hyphenChar, leftMin, rightMin from hyphenationSettings.
void hyphenateWord(OutputText& output, const PatternTrie& trie, const char* framedWord);

}  // namespace syllabix
