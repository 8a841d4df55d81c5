// libhyphen on a Latin-1 text as our call does it, for the call benchmark
// and for the peer process of the process benchmark.
#pragma once

#include <hyphen.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "engine/alphabet.h"

namespace syllabix::bench {

// Every word of the text through libhyphen, written with '+' at its breaks,
// the separators copied: the output our call gives. Room, word and hyphens
// each hold the whole text and more. The output's length.
inline std::size_t hyphenateWithLibhyphen(HyphenDict* dict, const std::string& text, char* output, char* word,
                                   char* hyphens) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t out = 0;
  std::size_t p = 0;
  while (p < length) {
    if (!syllabix::isWordChar(bytes[p])) {
      output[out++] = text[p++];
      continue;
    }
    std::size_t k = 0;
    while (p + k < length && syllabix::isWordChar(bytes[p + k])) {
      word[k] = static_cast<char>(syllabix::foldCase(bytes[p + k]));
      ++k;
    }
    word[k] = '\0';
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, word, static_cast<int>(k), hyphens, nullptr, &rep, &pos, &cut);
    if (rep != nullptr) {  // a non-standard pattern; the built-in set has none
      for (std::size_t i = 0; i < k; ++i) std::free(rep[i]);
      std::free(rep);
      std::free(pos);
      std::free(cut);
    }
    for (std::size_t i = 0; i < k; ++i) {
      if (i > 0 && (hyphens[i - 1] & 1) != 0) output[out++] = '+';
      output[out++] = text[p + i];
    }
    p += k;
  }
  output[out] = '\0';
  return out;
}

}  // namespace syllabix::bench
