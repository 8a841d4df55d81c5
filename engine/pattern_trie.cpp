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

// A fresh node with no record and no children, or noNode. A node chunk is
// cleared whole when it is taken, so every node in it starts with no
// children (one large clear costs far less than one per node).
std::uint32_t newNode(PatternTrie& trie) {
  if (trie.nodeCount == std::numeric_limits<std::uint32_t>::max()) {
    trie.storageRefused = 1;
    return noNode;
  }
  if (trie.nodeCount % nodesPerChunk == 0 && trie.nodeCount / nodesPerChunk == trie.nodeChunks.count) {
    void* chunk = checkedAlloc(sizeof(TrieNode) * nodesPerChunk);
    if (chunk == nullptr || !appendChunk(trie.nodeChunks, chunk)) {
      releaseBlock(chunk);
      trie.storageRefused = 1;
      return noNode;
    }
    static_assert(noNode == 0, "a cleared node has no children");
    std::memset(chunk, 0, sizeof(TrieNode) * nodesPerChunk);
  }
  std::uint32_t number = trie.nodeCount++;
  trie.node(number).pattern = noRecord;
  return number;
}

// Storage for one record's bytes, aligned for its values.
unsigned char* takeRecordBytes(PatternTrie& trie, std::size_t size) {
  size = (size + alignof(std::int32_t) - 1) & ~(alignof(std::int32_t) - 1);
  if (size > trie.bytesLeft) {
    std::size_t chunkSize = size > valueBytesPerChunk ? size : valueBytesPerChunk;
    auto* chunk = static_cast<unsigned char*>(checkedAlloc(chunkSize));
    if (chunk == nullptr || !appendChunk(trie.byteChunks, chunk)) {
      releaseBlock(chunk);
      trie.storageRefused = 1;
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

// Gives back the unused end of the latest record storage.
void trimRecordBytes(PatternTrie& trie, std::size_t unused) {
  trie.byteCursor -= unused;
  trie.bytesLeft += unused;
  trie.lastRecordSize -= unused;
}

PatternRecord* takeRecordSlot(PatternTrie& trie) {
  if (trie.recordCount == noRecord) {
    trie.storageRefused = 1;
    return nullptr;
  }
  if (trie.recordCount % recordsPerChunk == 0 && trie.recordCount / recordsPerChunk == trie.recordChunks.count) {
    void* chunk = checkedAlloc(sizeof(PatternRecord) * recordsPerChunk);
    if (chunk == nullptr || !appendChunk(trie.recordChunks, chunk)) {
      releaseBlock(chunk);
      trie.storageRefused = 1;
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

std::int32_t appendPriorityDigit(std::int32_t priority, int digit) {
  if (priority <= (largestPriority - 9) / 10 || priority <= (largestPriority - digit) / 10) {
    return priority * 10 + digit;
  }
  return digit % 2 == 1 ? largestPriority : largestPriority - 1;
}

PatternRecord* parsePattern(PatternTrie& trie, const char* pattern) {
  return parsePattern(trie, pattern, std::strlen(pattern));
}

PatternRecord* parsePattern(PatternTrie& trie, const char* pattern, std::size_t length) {
  // One piece of storage holds the letters (m and a zero) and the values
  // (m + 1). m is not known before the end, so the letters come first with
  // room for a pattern of symbols only, and the values' unused end goes
  // back afterwards:
  //   letters  b a n \0 . .   values  0 1 0 0 . .
  if (length >= noRecord || length > (std::numeric_limits<std::size_t>::max() - 8) / 5) {
    trie.storageRefused = 1;
    return nullptr;
  }
  const std::size_t letterBytes = (length + 1 + alignof(std::int32_t) - 1) & ~(alignof(std::int32_t) - 1);
  PatternRecord* record = takeRecordSlot(trie);
  if (record == nullptr) return nullptr;
  unsigned char* bytes = takeRecordBytes(trie, letterBytes + sizeof(std::int32_t) * (length + 1));
  if (bytes == nullptr) {
    --trie.recordCount;
    return nullptr;
  }
  unsigned char* letters = bytes;
  auto* values = reinterpret_cast<std::int32_t*>(bytes + letterBytes);

  // Gap g collects its digit run, each symbol closes a gap. Digits and
  // symbols alternate without a rule, so every byte takes the same steps,
  // without a branch: it is written as the letter of gap g (a digit there is
  // overwritten by the symbol that closes g, or by the final zero), the
  // value of g so far is stored, and a digit raises that value while a
  // symbol moves on to gap g + 1 at 0.
  std::size_t gap = 0;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    const std::uint32_t digit = static_cast<std::uint32_t>(c) - '0';
    const std::uint32_t isDigit = digit <= 9 ? 1 : 0;
    // All ones for a digit, zero for a symbol: a mask, since a compiler
    // turns a choice back into a branch.
    const std::int32_t digitMask = -static_cast<std::int32_t>(isDigit);
    values[gap] = value;
    letters[gap] = c;
    gap += isDigit ^ 1;
    if (value <= (largestPriority - 9) / 10) {
      value = (value * 10 + static_cast<std::int32_t>(digit & 15)) & digitMask;
    } else {
      value = isDigit != 0 ? appendPriorityDigit(value, static_cast<int>(digit)) : 0;
    }
  }
  values[gap] = value;
  letters[gap] = '\0';
  trimRecordBytes(trie, sizeof(std::int32_t) * (length - gap));
  record->letters = letters;
  record->values = values;
  record->symbolCount = static_cast<std::uint32_t>(gap);
  return record;
}

void releaseRecord(PatternTrie& trie, PatternRecord* record) {
  // Only the most recent record can give its storage back; any other stays
  // unused until freeTrie.
  if (record == nullptr || record != lastRecord(trie)) return;
  if (record->letters == trie.lastRecordBytes) {
    trie.byteCursor -= trie.lastRecordSize;
    trie.bytesLeft += trie.lastRecordSize;
    trie.lastRecordBytes = nullptr;
    trie.lastRecordSize = 0;
  }
  --trie.recordCount;
}

int trieInsert(PatternTrie& trie, PatternRecord* record) {
  if (record == nullptr) return 0;
  const unsigned char* letters = record->letters;
  const std::uint32_t symbolCount = record->symbolCount;

  // The walk starts where this record parts from the latest path, which
  // still stands, since nodes are never taken away; the letters up to
  // there are symbols of the alphabet. All the others must be too, before
  // a node is made.
  const std::uint32_t shared = symbolCount < trie.pathLength ? symbolCount : trie.pathLength;
  std::uint32_t start = 0;
  while (start < shared && letters[start] == trie.pathLetters[start]) ++start;
  for (std::uint32_t k = start; k < symbolCount; ++k) {
    if (symbolIndex[letters[k]] >= alphabetSize) {
      releaseRecord(trie, record);
      return 0;
    }
  }

  // Nodes stay where they are while chunks are added, so the walk keeps a
  // reference to the node it is on.
  TrieNode* current = &trie.node(trie.pathNodes[start]);
  for (std::uint32_t k = start; k < symbolCount; ++k) {
    std::int32_t slot = symbolIndex[letters[k]];
    std::uint32_t child = current->children[slot];
    if (child == noNode) {
      child = newNode(trie);
      if (child == noNode) {
        trie.pathLength = k < rememberedPathDepth ? k : rememberedPathDepth;
        releaseRecord(trie, record);
        return 0;
      }
      current->children[slot] = child;
    }
    if (k < rememberedPathDepth) {
      trie.pathLetters[k] = letters[k];
      trie.pathNodes[k + 1] = child;
    }
    current = &trie.node(child);
  }
  trie.pathLength = symbolCount < rememberedPathDepth ? symbolCount : rememberedPathDepth;
  TrieNode& target = *current;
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
  while (!trie->storageRefused && !trie->readFailed) {
    PatternRecord* record = source(*trie);
    if (record == nullptr) break;
    trieInsert(*trie, record);
  }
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
