// The two pattern sources of buildTrie. Each produces one pattern text per
// call, counts it in patternOrdinal and parses it; neither allocates beyond
// what parsePattern takes.
//
// Pattern file format: Latin-1, one pattern per line, LF or CR LF; a CR
// elsewhere is a byte of the line; Ctrl-Z ends the text; a read takes at
// most 1023 characters, the line feed counted, so a longer line comes as
// several patterns; a read that does not end with a line feed warns.
#pragma once

#include <cstddef>

#include "engine/pattern_trie.h"

namespace syllabix {

inline constexpr std::size_t patternLineCapacity = 1024;  // 1023 characters and a zero
inline constexpr std::size_t longestPatternRead = patternLineCapacity - 1;

// The built-in entry at patternOrdinal, or none at the empty slot. An entry
// of 1023 characters or more warns and is used up to 1023.
PatternRecord* nextBuiltinPattern(PatternTrie& trie);

// The next line of patternFile, which must be open, or none at its end.
PatternRecord* nextFilePattern(PatternTrie& trie);

// One read of the file rule: up to and including the next line feed, at most
// 1023 characters, CR LF read as LF, nothing from Ctrl-Z on. Fills line
// (zero-terminated) and gives the number of characters read, 0 at the end.
std::size_t readPatternLine(std::FILE* file, char (&line)[patternLineCapacity]);

}  // namespace syllabix
