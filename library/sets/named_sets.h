// The named pattern sets: the plug-in's built-in set, and TeX's current
// German sets from hyph-utf8, listed once here for the tool, the library
// and its users. Each is stored as a set image (engine/set_image.h),
// generated into library/sets/ by tools/generate_pattern_set, and opened
// from it; the same images lie in library/sets/images/ for the web
// package. The hyph-utf8 images hold the patterns as the importer makes
// them from the .tex file, with those of the set's other Latin-1 letters
// (é, ñ) kept: such a set's alphabet and word rule take them in. The
// plug-in knows none of them but its own, which it builds from its table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/alphabet.h"
#include "engine/set_image.h"

namespace syllabix::library {

struct NamedSet {
  const char* name;             // as --set and syllabix_open_named take it
  const char* description;      // its spelling and where it comes from, one line
  const unsigned char* image;   // its set image
  const std::size_t* imageLength;
  // builtin: the engine's table the image is made of, whose order its
  // export keeps; none for a TeX set.
  const char* const* table;
  Alphabet alphabet;            // the plug-in's set: its 31 symbols; a TeX set: its own letters
};

inline constexpr std::size_t namedSetCount = 4;

// builtin first: the default.
extern const NamedSet namedSets[namedSetCount];

// The Swiss set, under which a page's gsw text is German too.
inline constexpr const char swissSetName[] = "de-ch-1901";

// The set of that name, or none.
const NamedSet* findNamedSet(std::string_view name);

// The default set, builtin.
inline const NamedSet& defaultNamedSet() { return namedSets[0]; }

// "builtin, de-1901, de-1996 or de-ch-1901", for messages.
std::string namedSetNames();

// The set's trie, from its image.
ImageBuild buildNamedSetTrie(const NamedSet& set, const DiagnosticSink& sink);

// The set's patterns as written: builtin's table in its order, a TeX set's
// patterns in its image's order (each letters once). Empty when memory
// is refused.
std::vector<std::string> namedSetPatterns(const NamedSet& set);

// The set's patterns as a table of slots closed by none, as buildTableTrie
// takes them (benchmarks and tests that build a set from its patterns).
struct PatternTable {
  std::vector<std::string> patterns;
  std::vector<const char*> slots;
};
PatternTable namedSetTable(const NamedSet& set);

// The generated images, in library/sets/.
extern const unsigned char builtinImage[];
extern const unsigned char de1901Image[];
extern const unsigned char de1996Image[];
extern const unsigned char deCh1901Image[];
extern const std::size_t builtinImageLength;
extern const std::size_t de1901ImageLength;
extern const std::size_t de1996ImageLength;
extern const std::size_t deCh1901ImageLength;

}  // namespace syllabix::library
