// The engine's rules restated the plain way, with strings and maps and no
// arenas, tries or buffers: what a fuzz input must give. Nothing here calls
// the engine, so a fault on one side shows up as a difference.
//
// Slow on purpose (a map lookup per substring of a word); fine for inputs of
// a few kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace syllabix::fuzzing {

// A pattern parsed by the notation: digit runs are gap priorities (saturated
// past 32 bits at the largest value of the written number's parity), every
// other byte is a symbol.
struct ReferencePattern {
  std::string letters;
  std::vector<std::int32_t> values;  // letters.size() + 1 entries
  bool inAlphabet;                   // every symbol one of a-z ß ä ö ü and the full stop
};

// Parses the text up to its first zero byte.
ReferencePattern referencePattern(const char* text);

// One read of a pattern file: the text up to its first zero byte, and
// whether it ended with a line feed (which the text then no longer holds).
struct ReferenceRead {
  std::string text;
  bool endedByLineFeed;
};

// The reads the file rules give for these file bytes: nothing from Ctrl-Z
// on, CR LF read as LF, at most 1023 characters a read, a read ends after a
// line feed.
std::vector<ReferenceRead> referenceFileReads(const std::string& fileBytes);

// Letters -> values: what a trie holds.
using PatternMap = std::map<std::string, std::vector<std::int32_t>>;

// 1 for A-Z, a-z, ß ä ö ü Ä Ö Ü.
bool isReferenceLetter(unsigned char c);

// Patterns for Liang's method; a later pattern with the same letters
// replaces an earlier one, a pattern outside the alphabet is left out. With
// everyLetter, as TeX reads a set, a pattern may hold any byte, and a word
// folds every Latin-1 capital to its small letter.
class ReferencePatterns {
 public:
  explicit ReferencePatterns(bool everyLetter = false) : everyLetter_(everyLetter) {}
  void add(const ReferencePattern& pattern);

  // With everyLetter: a letter of the words, as TeX's \lccode makes it: a
  // byte that some pattern holds, or its Latin-1 capital.
  bool isWordLetter(unsigned char c) const;
  const PatternMap& byLetters() const { return byLetters_; }

  // Entry t says whether a break goes before letter t of the word (letters
  // in the text's case): odd highest priority, at least leftMin letters
  // before it and rightMin after it.
  std::vector<bool> breaks(const std::string& word, std::int32_t leftMin, std::int32_t rightMin) const;

 private:
  unsigned char fold(unsigned char c) const;
  PatternMap byLetters_;
  std::size_t longest_ = 0;
  bool everyLetter_;
  bool used_[256] = {};
};

// The built-in set, parsed once.
const ReferencePatterns& builtinReference();

}  // namespace syllabix::fuzzing
