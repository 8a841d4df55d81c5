// Set images (engine/set_image.h) from the library's side: writing a built
// trie as an image, the patterns a trie holds, and the named sets opened
// from the images they are stored as.
#pragma once

#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_trie.h"

namespace syllabix::library {

// The image of a trie: its nodes depth first, children in alphabet order,
// its priority lists most used first. buildImageTrie of it gives a trie
// with the same paths, records and letters. alphabet says how its letters
// were chosen.
std::vector<unsigned char> writeSetImage(const PatternTrie& trie, Alphabet alphabet);

// Each record of the trie as a written pattern ("ab3c"), depth first with
// the children in alphabet order: the set's patterns, each letters once.
std::vector<std::string> writtenPatterns(const PatternTrie& trie);

}  // namespace syllabix::library
