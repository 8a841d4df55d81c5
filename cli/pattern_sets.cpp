#include "cli/pattern_sets.h"

#include "engine/builtin_patterns.h"
#include "engine/module_state.h"

namespace syllabix::cli {

const PatternSet patternSets[patternSetCount] = {
    {"builtin", "traditional spelling (1901): the plug-in's set, from dehypht.tex (LPPL)", builtinPatterns},
    {"de-1901", "traditional spelling (1901): TeX's hyph-utf8 (MIT)", de1901Patterns},
    {"de-1996", "reformed spelling (1996, revised 2006): TeX's hyph-utf8 (MIT)", de1996Patterns},
    {"de-ch-1901", "Swiss traditional spelling (1901, ss for sharp s): TeX's hyph-utf8 (MIT)", deCh1901Patterns},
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
    if (i > 0) names += i + 1 == patternSetCount ? " or " : ", ";
    names += patternSets[i].name;
  }
  return names;
}

void usePatternSet(const PatternSet& set) { builtinPatternTable = set.table; }

}  // namespace syllabix::cli
