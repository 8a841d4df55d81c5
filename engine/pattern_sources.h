// The pattern sources of buildTrie, and the builds that callers use. Each
// source produces one pattern text per call, counts it in its ordinal and
// parses it; neither allocates beyond what parsePattern takes. The builds
// insert the same patterns in one pass per pattern (pattern_trie.h), with
// the same outcome, patterns counted and messages.
//
// Nothing here reads state of its own: a source's state is its context,
// and every message goes to the sink of the trie being built.
//
// Pattern file format: the line rule of engine/pattern_file.h, each read one
// pattern; a read that does not end with a line feed gives
// patternMayBeTruncated. The same rule holds for patterns in memory. Each
// warning shows at most once per build, the first time it applies.
//
// Every build starts narrow where a bound known before it (the table's
// characters, the file's size, the length in memory) allows, and starts
// over wide when the narrow node numbers run out: the bound is only a hint,
// since a file may report no size or grow while it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/alphabet.h"
#include "engine/diagnostics.h"
#include "engine/pattern_file.h"
#include "engine/pattern_trie.h"

namespace syllabix {

// A table of written patterns (slots closed by none), from slot ordinal on.
struct TableSource {
  const char* const* table;
  std::uint32_t ordinal;  // the slot of the next pattern; patterns taken so far
};

// The entry at the ordinal, or none at the empty slot. An entry of 1023
// characters or more gives builtinPatternTooLong and is used up to 1023.
// context: a TableSource.
PatternRecord* nextTablePattern(PatternTrie& trie, void* context);

// An open pattern file, read by the line rule.
struct FileSource {
  std::FILE* file;
  std::uint32_t ordinal;  // patterns taken so far
};

// The next line of the file, or none at its end or at a read error, which
// sets the trie's readFailed. context: a FileSource.
PatternRecord* nextFilePattern(PatternTrie& trie, void* context);

enum class TrieOutcome { built, fileUnreadable, outOfMemory };

struct TrieBuild {
  PatternTrie* trie;           // set only when built; the caller frees it with freeTrie
  TrieOutcome outcome;
  int systemError;             // with fileUnreadable: errno of the open or the read, 0 for a file that is not regular
  std::uint32_t patternCount;  // patterns taken from the source, also when the build failed
};

// A table of written patterns, such as builtinPatterns or a named set: narrow
// when its nodes fit (the built-in set's always do). With
// Alphabet::ownLetters the table's letters are the trie's (engine/alphabet.h).
TrieBuild buildTableTrie(const char* const* table, Alphabet alphabet, const DiagnosticSink& sink);

// A pattern file, opened by openRegularFile and closed again; the design's
// alphabet. Tried narrow when the file's size bounds it below 65,536 nodes.
TrieBuild buildFileTrie(const char* path, const DiagnosticSink& sink);

// Patterns in memory, bytes[0, length), by the pattern file's line rule and
// limits, as if they were a file of these bytes. Narrow when the length
// bounds it below 65,536 nodes.
TrieBuild buildMemoryTrie(const unsigned char* bytes, std::size_t length, Alphabet alphabet,
                          const DiagnosticSink& sink);

// The plug-in's call setup: the built-in set for an empty path (or none),
// else the pattern file. A file that does not open, or fails while it is
// read, gives fileUnreadable; storage refused gives outOfMemory after its
// one message to the sink.
TrieBuild buildCallTrie(const char* patternFilePath, const DiagnosticSink& sink);

}  // namespace syllabix
