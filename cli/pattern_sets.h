// The tool's named pattern sets, chosen with --set NAME: the plug-in's
// built-in set, and TeX's current German sets from hyph-utf8. Each table is
// a list of slots closed by none, as builtinPatterns is, so the engine's
// built-in source reads it with the same steps. The hyph-utf8 tables are
// generated into cli/pattern_sets/ by tools/generate_pattern_set and hold
// the patterns as --import-patterns makes them from the .tex file, with
// those of the set's other Latin-1 letters (é, ñ) kept: a trie of such a
// set takes them into its alphabet and its word rule.
// The plug-in knows none of them but its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/alphabet.h"

namespace syllabix::cli {

struct PatternSet {
  const char* name;          // as --set takes it
  const char* description;   // its spelling and where it comes from, for --help
  const char* const* table;  // slots closed by none
  Alphabet alphabet;         // the plug-in's set: its 31 symbols; a TeX set: its own letters
};

inline constexpr std::size_t patternSetCount = 4;

// builtin first: the default.
extern const PatternSet patternSets[patternSetCount];

// The set of that name, or none.
const PatternSet* findPatternSet(std::string_view name);

// "builtin, de-1901, de-1996 or de-ch-1901", for messages.
std::string patternSetNames();

// The set for the rest of the run: every trie built after it, and
// --export-patterns, use that set. builtin until then.
void usePatternSet(const PatternSet& set);
const PatternSet& patternSetInUse();

// The generated tables, in cli/pattern_sets/.
extern const char* const de1901Patterns[];
extern const char* const de1996Patterns[];
extern const char* const deCh1901Patterns[];

}  // namespace syllabix::cli
