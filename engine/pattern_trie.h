// Patterns and the pattern trie of one hyphenate call.
//
// A pattern is a byte string: each run of ASCII digits is one decimal
// priority for the gap it stands in, every other byte is a symbol.
//   ".ab3c" -> letters ".abc", values 0 0 0 3 0
//
// The trie owns all its storage. Nodes and records live in arenas whose
// chunks come from checkedAlloc, so a build makes a few dozen requests, not
// one per pattern, and freeTrie gives everything back at once. Children are
// 32-bit node numbers, so a node is 128 bytes on every build.
//
// Limits, settled here:
// - A pattern holding a symbol outside the alphabet is left out whole:
//   dropping the symbol would change what the pattern means.
// - A digit run beyond 32 bits saturates at the largest value of the same
//   parity as the number written, since parity decides a break.
// - When storage cannot be had the build stops at once, with the trie
//   whole and storageRefused set, so memory running out shows one message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/module_state.h"

namespace syllabix {

struct PatternRecord {
  unsigned char* letters;     // symbolCount symbols and a zero
  std::int32_t* values;       // symbolCount + 1 gap priorities
  std::uint32_t symbolCount;  // m
};

inline constexpr std::uint32_t noNode = 0;  // node 0 is the root, never anyone's child
inline constexpr std::uint32_t noRecord = 0xFFFFFFFFu;

struct TrieNode {
  std::uint32_t pattern;                 // record number, or noRecord
  std::uint32_t children[alphabetSize];  // node number per alphabet position, or noNode
};
static_assert(sizeof(TrieNode) == 128, "a node is 32 words on every build");

inline constexpr std::uint32_t nodesPerChunk = 512;
inline constexpr std::uint32_t rememberedPathDepth = 16;
inline constexpr std::uint32_t recordsPerChunk = 1024;
inline constexpr std::size_t valueBytesPerChunk = 64 * 1024;

// A growable list of chunk references, itself from checkedAlloc.
struct ChunkList {
  void** chunks;
  std::uint32_t count;
  std::uint32_t capacity;
};

struct PatternTrie {
  ChunkList nodeChunks;    // TrieNode[nodesPerChunk] each
  std::uint32_t nodeCount;
  ChunkList recordChunks;  // PatternRecord[recordsPerChunk] each
  std::uint32_t recordCount;
  ChunkList byteChunks;    // values and letters of the records
  unsigned char* byteCursor;
  std::size_t bytesLeft;
  std::size_t recordByteTotal;
  // The most recent record storage, so that a record released right after it
  // was parsed gives its bytes back.
  unsigned char* lastRecordBytes;
  std::size_t lastRecordSize;
  // The first steps of the latest insertion's path: the next record, which
  // often shares its first letters, starts its walk where the two part.
  // pathNodes[d] is the node reached after pathLetters[0..d).
  std::uint32_t pathLength;
  unsigned char pathLetters[rememberedPathDepth];
  std::uint32_t pathNodes[rememberedPathDepth + 1];
  // Set at the first request for storage that is refused, and by a source
  // whose file could not be read: buildTrie stops there.
  int storageRefused;
  int readFailed;

  const TrieNode& root() const { return node(0); }
  const TrieNode& node(std::uint32_t number) const {
    return static_cast<const TrieNode*>(nodeChunks.chunks[number / nodesPerChunk])[number % nodesPerChunk];
  }
  TrieNode& node(std::uint32_t number) {
    return static_cast<TrieNode*>(nodeChunks.chunks[number / nodesPerChunk])[number % nodesPerChunk];
  }
  const PatternRecord& record(std::uint32_t number) const {
    return static_cast<const PatternRecord*>(recordChunks.chunks[number / recordsPerChunk])[number % recordsPerChunk];
  }
  std::size_t nodeBytes() const;    // the node chunks
  std::size_t recordBytes() const;  // record chunks, their bytes, and the chunk lists
};

// A producer of records for buildTrie: the next record, parsed into the
// trie's storage and not yet inserted, or none when it has no more.
using PatternSource = PatternRecord* (*)(PatternTrie& trie);

// Parses a zero-terminated pattern into a record owned by the caller until
// it is inserted. None only when storage cannot be had.
PatternRecord* parsePattern(PatternTrie& trie, const char* pattern);
// The same for a pattern whose length is known: length bytes, then a zero.
PatternRecord* parsePattern(PatternTrie& trie, const char* pattern, std::size_t length);

// Ten times a gap priority plus one more digit of its run. Past 32 bits the
// value stays at the largest one whose parity matches the number written,
// since parity decides a break. The one rule for every reader of digits.
std::int32_t appendPriorityDigit(std::int32_t priority, int digit);

// Gives back a record that was parsed but will not be inserted.
void releaseRecord(PatternTrie& trie, PatternRecord* record);

// Inserts a record; the trie takes it. A record with a symbol outside the
// alphabet is released instead, and so is one whose nodes cannot be had.
// Returns 1 when the record is in the trie, else 0.
int trieInsert(PatternTrie& trie, PatternRecord* record);

// An empty trie: a root with no record and no children, or none.
PatternTrie* newTrie();

// A new trie holding every record the source delivered, or none when not
// even the root can be had. Calls the source until it yields none, storage
// is refused or the source's file fails.
PatternTrie* buildTrie(PatternSource source);

// Releases every node, every record and the trie itself.
void freeTrie(PatternTrie* trie);

}  // namespace syllabix
