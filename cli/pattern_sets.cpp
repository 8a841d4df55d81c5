/*
 * Holds the table of named pattern sets and a pointer to the one in use, which starts at the first
 * entry; a caller looks a name up, then passes the entry found to usePatternSet.
 */
#include "cli/pattern_sets.h"

#include "engine/builtin_patterns.h"

namespace syllabix::cli {

const PatternSet patternSets[patternSetCount] = {
    {"builtin", "traditional spelling (1901): the plug-in's set, from dehypht.tex (LPPL)", builtinPatterns,
     Alphabet::design},
    {"de-1901", "traditional spelling (1901): TeX's hyph-utf8 (MIT)", de1901Patterns, Alphabet::ownLetters},
    {"de-1996", "reformed spelling (1996, revised 2006): TeX's hyph-utf8 (MIT)", de1996Patterns, Alphabet::ownLetters},
    {"de-ch-1901", "Swiss traditional spelling (1901, ss for sharp s): TeX's hyph-utf8 (MIT)", deCh1901Patterns,
     Alphabet::ownLetters},
};

const PatternSet* findPatternSet(std::string_view name) {
  for (const PatternSet& set : patternSets) {
    if (name == set.name) return &set;
  }
  return nullptr;
}

std::string patternSetNames() {
  std::string names;
  for (std::size_t i = 0; i < patternSetCount; ++i) {
    // The last name gets " or ", the ones between a comma: with four sets the separators are ", ",
    // ", " and " or ".
    if (i > 0) names += i + 1 == patternSetCount ? " or " : ", ";
    names += patternSets[i].name;
  }
  return names;
}

namespace {

// Written by usePatternSet, before the run's action; read by the actions.
const PatternSet* setInUse = &patternSets[0];

}  // namespace

// Keeps the address, not a copy, so the set must outlive its use, as the entries of patternSets
// do.
void usePatternSet(const PatternSet& set) { setInUse = &set; }

const PatternSet& patternSetInUse() { return *setInUse; }

}  // namespace syllabix::cli
