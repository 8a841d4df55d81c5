// The breaks of a whole text: the text split into words by the word rule,
// each word framed and handed to findBreaks, and its breaks written as one
// flag per byte of the text. The one place where the library applies the
// word rule; hyphenation with a string is these flags and a copy.
//
// Word rule: a word is a run of the trie's letters (letters.isLetter), each
// character read as wordLatin1Of reads it. Every other character ends a word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/pattern_automaton.h"
#include "engine/pattern_trie.h"
#include "engine/word_hyphenation.h"
#include "library/text/text_encoding.h"

namespace syllabix::library {

enum class BreaksOutcome { found, invalidUtf8, outOfMemory };

struct TextBreaks {
  BreaksOutcome outcome;
  std::size_t badOffset;  // with invalidUtf8: where the first bad sequence starts
};

// A text that is one word of 1 to shortWordLetters one-byte letters
// (Latin-1, or UTF-8 below 0x80), with an automaton that walks text: its
// breaks into flags (length + 1 bytes), the ones findTextBreaks finds,
// walked where the word lies, with no frame, no scan for words and no
// UTF-8 check, which its bytes pass. False for any other text, with flags
// untouched: findTextBreaks then. The word call of a word list
// (bench/library_benchmark.cpp, per word).
inline bool findWordBreaks(const PatternTrie& trie, const PatternAutomaton* automaton, const unsigned char* text,
                           std::size_t length, TextEncoding encoding, Minimums minimums, unsigned char* flags) {
  if (automaton == nullptr || length > shortWordLetters) return false;
  if (encoding == TextEncoding::utf8) {
    unsigned char high = 0;
    for (std::size_t i = 0; i < length; ++i) high |= text[i];
    if (high >= 0x80) return false;
  }
  return findWordBreaksWithAutomaton(*automaton, text, length, trie.letters.isLetter, minimums, flags);
}

// Any text, findWordBreaks's among them (try that first: it is faster).
// flags: length + 1 bytes, all written. A text that is not valid UTF-8
// (in UTF-8) gives invalidUtf8 before any word is looked at. With the
// trie's automaton (one that walks text), the automaton finds each word's
// breaks, the same ones.
TextBreaks findTextBreaks(const PatternTrie& trie, const PatternAutomaton* automaton, const unsigned char* text,
                          std::size_t length, TextEncoding encoding, Minimums minimums, unsigned char* flags);

}  // namespace syllabix::library
