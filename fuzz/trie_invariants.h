// What every PatternTrie must hold, however it was built, even when storage
// ran out halfway: checked by walking the whole trie from its root, and by
// comparing single records with their reference parse. A broken invariant
// ends the run through fuzzFailure.
#pragma once

#include "engine/pattern_trie.h"
#include "fuzz/reference_model.h"

namespace syllabix::fuzzing {

// The record is the reference parse of its pattern text: same symbols in
// order, symbolCount + 1 values, equal values.
void requireRecordMatches(const PatternRecord& record, const ReferencePattern& expected);

// Walks every node and gives what the trie holds. Checks on the way:
// - node numbers run from the root's to nodeCount, record numbers to
//   recordCount, within the width, and the chunk lists have room for them;
// - every node is reached exactly once (a tree, no shared child, no cycle,
//   the root no one's child), and every node that exists is reached;
// - no record belongs to two nodes;
// - a node's record holds positive priorities in gap order, none beyond the
//   node's depth.
PatternMap walkTrie(const PatternTrie& trie);

// The trie holds exactly these records.
void requireContents(const PatternMap& held, const PatternMap& expected);

}  // namespace syllabix::fuzzing
