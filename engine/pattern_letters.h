// The letters of a written pattern: the pattern with its priority digits
// left out, the key under which a later pattern replaces an earlier one.
// For the tools and tests that handle patterns as text; the trie itself
// reads the digits as it goes (engine/pattern_trie.h).
#pragma once

#include <string>
#include <string_view>

namespace syllabix {

// "ab3c" -> "abc": every byte but the ASCII digits, in order.
inline std::string patternLetters(std::string_view pattern) {
  std::string letters;
  letters.reserve(pattern.size());
  for (char c : pattern) {
    if (c < '0' || c > '9') letters += c;
  }
  return letters;
}

}  // namespace syllabix
