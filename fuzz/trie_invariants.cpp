#include "fuzz/trie_invariants.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "fuzz/fuzz_check.h"

namespace syllabix::fuzzing {
namespace {

std::vector<std::int32_t> valuesOf(const PatternRecord& record) {
  return {record.values, record.values + record.symbolCount + 1};
}

void requireRecordSpells(const PatternRecord& record, const std::string& path) {
  require(record.letters != nullptr && record.values != nullptr, "record without storage");
  if (record.symbolCount != path.size() || std::memcmp(record.letters, path.data(), path.size()) != 0 ||
      record.letters[path.size()] != '\0') {
    fuzzFailure("record does not spell its node's path", "path \"" + shown(path) + "\"");
  }
  for (std::uint32_t k = 0; k <= record.symbolCount; ++k) {
    if (record.values[k] < 0) fuzzFailure("negative gap priority", "path \"" + shown(path) + "\"");
  }
}

// One node on the walk's stack and the next child slot to look at.
struct WalkStep {
  std::uint32_t node;
  int nextSlot;
};

}  // namespace

void requireRecordMatches(const PatternRecord& record, const ReferencePattern& expected) {
  require(record.letters != nullptr && record.values != nullptr, "record without storage");
  std::string letters(reinterpret_cast<const char*>(record.letters));
  if (letters != expected.letters || record.symbolCount != expected.letters.size()) {
    fuzzFailure("parsed letters differ", "\"" + shown(letters) + "\", expected \"" + shown(expected.letters) + "\"");
  }
  if (valuesOf(record) != expected.values) fuzzFailure("parsed values differ", "letters \"" + shown(letters) + "\"");
}

PatternMap walkTrie(const PatternTrie& trie) {
  require(trie.nodeCount >= 1, "trie without a root");
  require(trie.nodeCount <= static_cast<std::uint64_t>(trie.nodeChunks.count) * nodesPerChunk,
          "more nodes than node chunks hold");
  require(trie.recordCount <= static_cast<std::uint64_t>(trie.recordChunks.count) * recordsPerChunk,
          "more records than record chunks hold");
  require(trie.nodeChunks.count <= trie.nodeChunks.capacity && trie.recordChunks.count <= trie.recordChunks.capacity &&
              trie.byteChunks.count <= trie.byteChunks.capacity,
          "chunk list holds more than its capacity");

  PatternMap held;
  std::vector<bool> nodeSeen(trie.nodeCount, false);
  std::vector<bool> recordSeen(trie.recordCount, false);
  std::uint32_t nodesReached = 0;
  std::string path;
  std::vector<WalkStep> stack;

  auto enter = [&](std::uint32_t number) {
    if (number >= trie.nodeCount) fuzzFailure("child number not below nodeCount", "path \"" + shown(path) + "\"");
    if (nodeSeen[number]) fuzzFailure("node reached twice", "path \"" + shown(path) + "\"");
    nodeSeen[number] = true;
    ++nodesReached;
    const TrieNode& node = trie.node(number);
    if (node.pattern != noRecord) {
      if (node.pattern >= trie.recordCount) fuzzFailure("record number not below recordCount", shown(path));
      if (recordSeen[node.pattern]) fuzzFailure("record held by two nodes", shown(path));
      recordSeen[node.pattern] = true;
      const PatternRecord& record = trie.record(node.pattern);
      requireRecordSpells(record, path);
      held[path] = valuesOf(record);
    }
    stack.push_back({number, 0});
  };

  enter(0);
  while (!stack.empty()) {
    WalkStep& step = stack.back();
    if (step.nextSlot == alphabetSize) {
      stack.pop_back();
      if (!path.empty() && !stack.empty()) path.pop_back();
      continue;
    }
    int slot = step.nextSlot++;
    std::uint32_t child = trie.node(step.node).children[slot];
    if (child == noNode) continue;
    path += static_cast<char>(alphabet[slot]);
    enter(child);
  }
  if (nodesReached != trie.nodeCount) {
    fuzzFailure("node not reachable from the root", std::to_string(trie.nodeCount - nodesReached) + " nodes");
  }
  return held;
}

void requireContents(const PatternMap& held, const PatternMap& expected) {
  if (held == expected) return;
  for (const auto& [letters, values] : expected) {
    auto found = held.find(letters);
    if (found == held.end()) fuzzFailure("trie lacks a record", "\"" + shown(letters) + "\"");
    if (found->second != values) fuzzFailure("trie record has other values", "\"" + shown(letters) + "\"");
  }
  for (const auto& [letters, values] : held) {
    if (expected.find(letters) == expected.end()) fuzzFailure("trie holds an unexpected record", "\"" + shown(letters) + "\"");
  }
}

}  // namespace syllabix::fuzzing
