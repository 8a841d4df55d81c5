// The two pattern sources of buildTrie, and the call setup that chooses one.
// Each source produces one pattern text per call, counts it in
// patternOrdinal and parses it; neither allocates beyond what parsePattern
// takes. The call setup builds from the same two sources in one pass per
// pattern (pattern_trie.h), with the same outcome, patterns counted and
// messages.
//
// Pattern file format: the line rule of engine/pattern_file.h, each read one
// pattern; a read that does not end with a line feed warns. Each warning
// text shows at most once per build (the first time it applies).
#pragma once

#include <cstddef>

#include "engine/pattern_file.h"
#include "engine/pattern_trie.h"

namespace syllabix {

// The built-in entry at patternOrdinal, or none at the empty slot. An entry
// of 1023 characters or more warns and is used up to 1023.
PatternRecord* nextBuiltinPattern(PatternTrie& trie);

// The next line of patternFile, which must be open, or none at its end or
// at a read error, which sets the trie's readFailed.
PatternRecord* nextFilePattern(PatternTrie& trie);

enum class TrieOutcome { built, fileUnreadable, outOfMemory };

struct CallTrie {
  PatternTrie* trie;  // set only when built
  TrieOutcome outcome;
  int systemError;    // with fileUnreadable: errno of the open or the read, 0 for a file that is not regular
};

// The setup of one call, for the plug-in and the tool alike: fills
// symbolIndex, starts patternOrdinal at 0, opens the pattern file (none:
// the built-in set), builds the trie and closes the file. The built-in trie
// is narrow; a file's starts narrow when its size bounds it below 65,536
// nodes, and is widened if it fills all the same.
// A file that does not open, or fails while it is read, gives
// fileUnreadable; storage refused gives outOfMemory after its one message.
// Shows no other message.
CallTrie buildCallTrie(const char* patternFilePath);

}  // namespace syllabix
