#include "engine/pattern_trie.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/alphabet.h"
#include "engine/module_heap.h"

namespace syllabix {
namespace {

constexpr std::int32_t largestPriority = std::numeric_limits<std::int32_t>::max();  // odd

// Appends one chunk reference, growing the list by doubling. 0 when the list
// cannot grow.
int appendChunk(ChunkList& list, void* chunk) {
  if (list.count == list.capacity) {
    std::uint32_t grown = list.capacity == 0 ? 16 : list.capacity * 2;
    if (grown <= list.capacity) return 0;
    auto** chunks = static_cast<void**>(checkedAlloc(sizeof(void*) * grown));
    if (chunks == nullptr) return 0;
    if (list.count > 0) std::memcpy(chunks, list.chunks, sizeof(void*) * list.count);
    releaseBlock(list.chunks);
    list.chunks = chunks;
    list.capacity = grown;
  }
  list.chunks[list.count++] = chunk;
  return 1;
}

void releaseChunks(ChunkList& list) {
  for (std::uint32_t i = 0; i < list.count; ++i) releaseBlock(list.chunks[i]);
  releaseBlock(list.chunks);
  list = {};
}

// A fresh node with no record and no children, or noNode.
std::uint32_t newNode(PatternTrie& trie) {
  if (trie.nodeCount == std::numeric_limits<std::uint32_t>::max()) return noNode;
  if (trie.nodeCount % nodesPerChunk == 0 && trie.nodeCount / nodesPerChunk == trie.nodeChunks.count) {
    void* chunk = checkedAlloc(sizeof(TrieNode) * nodesPerChunk);
    if (chunk == nullptr) return noNode;
    if (!appendChunk(trie.nodeChunks, chunk)) {
      releaseBlock(chunk);
      return noNode;
    }
  }
  std::uint32_t number = trie.nodeCount++;
  TrieNode& fresh = trie.node(number);
  fresh.pattern = noRecord;
  std::memset(fresh.children, 0, sizeof fresh.children);
  return number;
}

// Storage for one record's bytes, aligned for its values.
unsigned char* takeRecordBytes(PatternTrie& trie, std::size_t size) {
  size = (size + alignof(std::int32_t) - 1) & ~(alignof(std::int32_t) - 1);
  if (size > trie.bytesLeft) {
    std::size_t chunkSize = size > valueBytesPerChunk ? size : valueBytesPerChunk;
    auto* chunk = static_cast<unsigned char*>(checkedAlloc(chunkSize));
    if (chunk == nullptr) return nullptr;
    if (!appendChunk(trie.byteChunks, chunk)) {
      releaseBlock(chunk);
      return nullptr;
    }
    trie.byteCursor = chunk;
    trie.bytesLeft = chunkSize;
    trie.recordByteTotal += chunkSize;
  }
  unsigned char* bytes = trie.byteCursor;
  trie.byteCursor += size;
  trie.bytesLeft -= size;
  trie.lastRecordBytes = bytes;
  trie.lastRecordSize = size;
  return bytes;
}

PatternRecord* takeRecordSlot(PatternTrie& trie) {
  if (trie.recordCount == noRecord) return nullptr;
  if (trie.recordCount % recordsPerChunk == 0 && trie.recordCount / recordsPerChunk == trie.recordChunks.count) {
    void* chunk = checkedAlloc(sizeof(PatternRecord) * recordsPerChunk);
    if (chunk == nullptr) return nullptr;
    if (!appendChunk(trie.recordChunks, chunk)) {
      releaseBlock(chunk);
      return nullptr;
    }
  }
  std::uint32_t number = trie.recordCount++;
  return &static_cast<PatternRecord*>(trie.recordChunks.chunks[number / recordsPerChunk])[number % recordsPerChunk];
}

PatternRecord* lastRecord(PatternTrie& trie) {
  if (trie.recordCount == 0) return nullptr;
  return const_cast<PatternRecord*>(&trie.record(trie.recordCount - 1));
}

// Ten times the priority plus a digit, without overflow: past 32 bits the
// value stays at the largest one whose parity matches the number written.
std::int32_t appendDigit(std::int32_t priority, int digit) {
  if (priority <= (largestPriority - digit) / 10) return priority * 10 + digit;
  return digit % 2 == 1 ? largestPriority : largestPriority - 1;
}

// The number of a record of this trie; the newest is the usual case.
std::uint32_t recordNumber(PatternTrie& trie, const PatternRecord* record) {
  if (record == lastRecord(trie)) return trie.recordCount - 1;
  for (std::uint32_t chunk = 0; chunk < trie.recordChunks.count; ++chunk) {
    auto* first = static_cast<const PatternRecord*>(trie.recordChunks.chunks[chunk]);
    if (record >= first && record < first + recordsPerChunk) {
      std::uint32_t number = chunk * recordsPerChunk + static_cast<std::uint32_t>(record - first);
      return number < trie.recordCount ? number : noRecord;
    }
  }
  return noRecord;
}

}  // namespace

std::size_t PatternTrie::nodeBytes() const { return sizeof(TrieNode) * nodesPerChunk * nodeChunks.count; }

std::size_t PatternTrie::recordBytes() const {
  std::size_t lists = sizeof(void*) * (nodeChunks.capacity + recordChunks.capacity + byteChunks.capacity);
  return sizeof(PatternTrie) + lists + sizeof(PatternRecord) * recordsPerChunk * recordChunks.count +
         recordByteTotal;
}

PatternRecord* parsePattern(PatternTrie& trie, const char* pattern) {
  // First pass: count the symbols, so that one piece of storage holds the
  // values (m + 1) and the letters (m and a zero).
  std::size_t symbolCount = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') ++symbolCount;
  }
  if (symbolCount >= noRecord) return nullptr;
  std::size_t valueBytes = sizeof(std::int32_t) * (symbolCount + 1);
  PatternRecord* record = takeRecordSlot(trie);
  if (record == nullptr) return nullptr;
  unsigned char* bytes = takeRecordBytes(trie, valueBytes + symbolCount + 1);
  if (bytes == nullptr) {
    --trie.recordCount;
    return nullptr;
  }
  record->values = reinterpret_cast<std::int32_t*>(bytes);
  record->letters = bytes + valueBytes;
  record->symbolCount = static_cast<std::uint32_t>(symbolCount);

  // Second pass: gap g collects its digit run, each symbol closes a gap.
  std::size_t gap = 0;
  record->values[0] = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9') {
      record->values[gap] = appendDigit(record->values[gap], c - '0');
    } else {
      record->letters[gap] = c;
      record->values[++gap] = 0;
    }
  }
  record->letters[gap] = '\0';
  return record;
}

void releaseRecord(PatternTrie& trie, PatternRecord* record) {
  // Only the most recent record can give its storage back; any other stays
  // unused until freeTrie.
  if (record == nullptr || record != lastRecord(trie)) return;
  if (reinterpret_cast<unsigned char*>(record->values) == trie.lastRecordBytes) {
    trie.byteCursor -= trie.lastRecordSize;
    trie.bytesLeft += trie.lastRecordSize;
    trie.lastRecordBytes = nullptr;
    trie.lastRecordSize = 0;
  }
  --trie.recordCount;
}

int trieInsert(PatternTrie& trie, PatternRecord* record) {
  if (record == nullptr) return 0;
  for (std::uint32_t k = 0; k < record->symbolCount; ++k) {
    if (symbolIndex[record->letters[k]] >= alphabetSize) {
      releaseRecord(trie, record);
      return 0;
    }
  }
  std::uint32_t current = 0;
  for (std::uint32_t k = 0; k < record->symbolCount; ++k) {
    std::int32_t slot = symbolIndex[record->letters[k]];
    std::uint32_t child = trie.node(current).children[slot];
    if (child == noNode) {
      child = newNode(trie);
      if (child == noNode) {
        releaseRecord(trie, record);
        return 0;
      }
      trie.node(current).children[slot] = child;
    }
    current = child;
  }
  TrieNode& target = trie.node(current);
  std::uint32_t number = recordNumber(trie, record);
  if (number == noRecord) return 0;
  if (target.pattern != noRecord && number == trie.recordCount - 1) {
    // The later record replaces the earlier one: same letters, so its values
    // fit the earlier record's storage, and its own storage goes back.
    const PatternRecord& earlier = trie.record(target.pattern);
    std::memcpy(earlier.values, record->values, sizeof(std::int32_t) * (record->symbolCount + 1));
    releaseRecord(trie, record);
    return 1;
  }
  target.pattern = number;
  return 1;
}

PatternTrie* newTrie() {
  auto* trie = static_cast<PatternTrie*>(checkedAlloc(sizeof(PatternTrie)));
  if (trie == nullptr) return nullptr;
  new (trie) PatternTrie{};
  if (newNode(*trie) == noNode && trie->nodeCount == 0) {
    freeTrie(trie);
    return nullptr;
  }
  return trie;
}

PatternTrie* buildTrie(PatternSource source) {
  PatternTrie* trie = newTrie();
  if (trie == nullptr) return nullptr;
  while (PatternRecord* record = source(*trie)) trieInsert(*trie, record);
  return trie;
}

void freeTrie(PatternTrie* trie) {
  if (trie == nullptr) return;
  releaseChunks(trie->nodeChunks);
  releaseChunks(trie->recordChunks);
  releaseChunks(trie->byteChunks);
  releaseBlock(trie);
}

}  // namespace syllabix
