#include "engine/pattern_trie.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/module_heap.h"
#include "engine/pattern_file.h"

namespace syllabix {
namespace {

constexpr std::int32_t largestPriority = std::numeric_limits<std::int32_t>::max();  // odd
// At or below this, one more digit cannot pass 32 bits.
constexpr std::int32_t plainDigitLimit = (largestPriority - 9) / 10;
constexpr std::size_t longestWrittenPattern = 1022;  // a built-in entry longer than this is cut by its source
static_assert(alignof(PatternRecord) <= pieceAlignment, "a parsed record starts a piece");

// Puts count priorities into the node's record: over the record's own ones
// when they fit (a later pattern with the same letters), else into bytes
// from the arena. 0 when storage is refused; the node keeps what it had.
template <typename Node>
int storePriorities(PatternTrie& trie, Node& node, const GapPriority* priorities, std::uint32_t count) {
  if (node.record != noRecord) {
    StoredRecord& record = recordAt(trie, node.record);
    if (count <= record.count) {
      if (count > 0) std::memmove(record.priorities, priorities, sizeof(GapPriority) * count);
      record.count = count;
      return 1;
    }
  }
  GapPriority* stored = nullptr;
  if (count > 0) {
    stored = reinterpret_cast<GapPriority*>(takeBytes(trie, sizeof(GapPriority) * count));
    if (stored == nullptr) return 0;
    std::memcpy(stored, priorities, sizeof(GapPriority) * count);
  }
  if (node.record == noRecord) {
    const std::uint32_t number = newRecord(trie);
    if (number == noRecord) return 0;
    node.record = static_cast<decltype(node.record)>(number);
  }
  recordAt(trie, node.record) = {stored, count};
  return 1;
}

// The general insertion: check the symbols, walk or create the path, store
// the nonzero priorities.
template <typename Node>
int insertParsed(PatternTrie& trie, PatternRecord* record) {
  const unsigned char* letters = record->letters;
  const std::uint32_t symbolCount = record->symbolCount;
  for (std::uint32_t k = 0; k < symbolCount; ++k) {
    if (trie.letters.symbolOf[letters[k]] >= trie.letters.symbolCount) {
      releaseRecord(trie, record);
      return 0;
    }
  }
  Node* current = &nodeAt<Node>(trie, rootNode);
  for (std::uint32_t k = 0; k < symbolCount; ++k) {
    const unsigned slot = trie.letters.symbolOf[letters[k]];
    std::uint32_t child = current->children[slot];
    if (child == noNode) {
      child = newNode<Node>(trie);
      if (child == noNode) {
        releaseRecord(trie, record);
        return 0;
      }
      current->children[slot] = static_cast<decltype(current->record)>(child);
    }
    current = &nodeAt<Node>(trie, child);
  }

  // The nonzero priorities, gathered on the stack when they are few, so that
  // the parsed record's bytes go back before they are stored.
  constexpr std::uint32_t gatheredOnStack = 64;
  GapPriority gathered[gatheredOnStack];
  std::uint32_t count = 0;
  for (std::uint32_t g = 0; g <= symbolCount; ++g) count += record->values[g] != 0 ? 1 : 0;
  if (count <= gatheredOnStack) {
    std::uint32_t n = 0;
    for (std::uint32_t g = 0; g <= symbolCount; ++g) {
      if (record->values[g] != 0) gathered[n++] = {g, record->values[g]};
    }
    releaseRecord(trie, record);
    return storePriorities(trie, *current, gathered, count);
  }
  // Many: in place over the record's values would overrun them, so they
  // take bytes of their own and the record's stay unused.
  auto* many = reinterpret_cast<GapPriority*>(takeBytes(trie, sizeof(GapPriority) * count));
  if (many == nullptr) return 0;
  std::uint32_t n = 0;
  for (std::uint32_t g = 0; g <= symbolCount; ++g) {
    if (record->values[g] != 0) many[n++] = {g, record->values[g]};
  }
  return storePriorities(trie, *current, many, count);
}

enum class Pass { taken, leftToGeneral, refused };

// The storage counters that passes move, held in locals across a run of
// passes and written back to the trie before anything else reads them:
// stores into nodes and priorities (32-bit numbers) would otherwise make
// the compiler read the trie's numbers again after each one. 50.8-52.0 us
// against 56.6-58.1 us with them read from the trie in each pass
// (buildCallTrie and freeTrie, fastest of 3,000 in a row, three runs each).
template <typename Node>
struct HeldStorage {
  void* const* chunks;        // trie.nodeChunks.chunks
  Node* root;
  std::uint32_t nodeCount;
  std::uint32_t room;         // nodeRoom
  GapPriority* out;           // trie.byteCursor
  GapPriority* end;           // the end of the byte chunk
  std::uint32_t recordCount;
  std::uint32_t recordRoom;   // record numbers below this have a place
};

template <typename Node>
inline HeldStorage<Node> holdStorage(const PatternTrie& trie) {
  auto* out = reinterpret_cast<GapPriority*>(trie.byteCursor);
  const std::size_t slots = trie.bytesLeft / sizeof(GapPriority);
  return {trie.nodeChunks.chunks, &nodeAt<Node>(trie, rootNode), trie.nodeCount, nodeRoom<Node>(trie), out, out + slots,
          trie.recordCount, trie.recordChunks.count << recordChunkShift};
}

template <typename Node>
inline void writeBack(PatternTrie& trie, const HeldStorage<Node>& held) {
  trie.nodeCount = held.nodeCount;
  trie.recordCount = held.recordCount;
  auto* cursor = reinterpret_cast<unsigned char*>(held.out);
  trie.bytesLeft -= static_cast<std::size_t>(cursor - trie.byteCursor);
  trie.byteCursor = cursor;
}

// One written pattern in one pass from the root. Bounded: the pattern is
// [pattern, end); else it ends at its zero and is left to the general way
// from longestWrittenPattern + 1 bytes on. Priorities are written in place
// behind the byte arena's cursor and kept by moving it.
//   a 1 n   ->   step a (gap 0 -> 1), digit 1 for gap 1, step n: gap 1 has 1
// On any end but taken, held is written back.
template <typename Node, bool Bounded>
inline Pass insertOnePass(PatternTrie& trie, HeldStorage<Node>& held, const unsigned char* pattern,
                          const unsigned char* end) {
  using Number = decltype(Node::record);
  const unsigned char* kinds = trie.byteKinds;
  // A digit writes its gap's priority so far at out, and a symbol moves out
  // on to where the last digit said: past a nonzero priority, else not. A
  // symbol costs two moves and no store. 50.8-51.5 us against 54.5-55.6 us
  // with every gap's priority written at its symbol (buildCallTrie and
  // freeTrie, fastest of 3,000 in a row, three runs each, interleaved).
  GapPriority* const first = held.out;
  GapPriority* out = first;
  GapPriority* next = first;
  const std::uint32_t nodesBefore = held.nodeCount;
  std::uint32_t nodeCount = nodesBefore;
  Node* node = held.root;
  std::uint32_t gap = 0;
  std::int32_t value = 0;
  const unsigned char* p = pattern;
  for (;; ++p) {
    if constexpr (Bounded) {
      if (p == end) break;
    }
    const unsigned kind = kinds[*p];
    if (kind < static_cast<unsigned>(Node::slotCount)) {
      out = next;
      value = 0;
      ++gap;
      // A missing child becomes the next node, cleared here: 35.6-36.2 us
      // against 38.4-40.4 us with each node chunk cleared whole when added
      // (buildCallTrie and freeTrie, fastest of 4,000 in a row, four runs).
      std::uint32_t child = node->children[kind];
      if (child == noNode) {
        child = ++nodeCount;
        if (child >= held.room) {
          held.nodeCount = nodeCount - 1;
          writeBack(trie, held);
          if (newNode<Node>(trie) == noNode) return Pass::refused;
          held.chunks = trie.nodeChunks.chunks;
          held.room = nodeRoom<Node>(trie);
        }
        node->children[kind] = static_cast<Number>(child);
        node = &static_cast<Node*>(held.chunks[child >> nodeChunkShift<Node>])[child & (nodesPerChunk<Node> - 1)];
        clearNode(*node);
        continue;
      }
      node = &static_cast<Node*>(held.chunks[child >> nodeChunkShift<Node>])[child & (nodesPerChunk<Node> - 1)];
    } else if (kind - digitKind < 10u) {
      if (value > plainDigitLimit || out >= held.end) goto undo;
      value = value * 10 + static_cast<std::int32_t>(kind - digitKind);
      *out = {gap, value};
      next = out + (value != 0 ? 1 : 0);
    } else if (!Bounded && kind == endKind) {
      break;
    } else {
      goto undo;
    }
  }
  // A long entry is undone whole once it is read: the same end as stopping
  // at its 1023rd byte, without a test on every byte.
  if (!Bounded && static_cast<std::size_t>(p - pattern) > longestWrittenPattern) goto undo;
  out = next;
  held.nodeCount = nodeCount;
  {
    const auto count = static_cast<std::uint32_t>(out - first);
    // A node without a record: fewer records than nodes, so newRecord's
    // test holds.
    if (node->record == noRecord && held.recordCount + 1 < held.recordRoom) {
      const std::uint32_t number = ++held.recordCount;
      node->record = static_cast<Number>(number);
      recordAt(trie, number) = {first, count};
      held.out = out;
      return Pass::taken;
    }
    writeBack(trie, held);
    if (node->record != noRecord) {
      StoredRecord& record = recordAt(trie, node->record);
      if (count <= record.count) {
        // The same letters again: the later priorities replace the earlier.
        if (count > 0) std::memcpy(record.priorities, first, sizeof(GapPriority) * count);
        record.count = count;
        return Pass::taken;
      }
      record = {first, count};
    } else {
      const std::uint32_t number = newRecord(trie);
      if (number == noRecord) return Pass::refused;
      node->record = static_cast<Number>(number);
      recordAt(trie, number) = {first, count};
    }
    trie.byteCursor = reinterpret_cast<unsigned char*>(out);
    trie.bytesLeft -= sizeof(GapPriority) * count;
    held = holdStorage<Node>(trie);
    return Pass::taken;
  }

undo:
  held.nodeCount = nodeCount;
  writeBack(trie, held);
  // The nodes this pattern made are the newest, a chain that hangs from the
  // first child number above nodesBefore on its path.
  if (trie.nodeCount > nodesBefore) {
    Node* parent = &nodeAt<Node>(trie, rootNode);
    for (const unsigned char* q = pattern;; ++q) {
      const unsigned kind = kinds[*q];
      if (kind >= static_cast<unsigned>(Node::slotCount)) continue;
      const std::uint32_t child = parent->children[kind];
      if (child > nodesBefore) {
        parent->children[kind] = noNode;
        break;
      }
      parent = &nodeAt<Node>(trie, child);
    }
  }
  trie.nodeCount = nodesBefore;
  return Pass::leftToGeneral;
}

template <typename Node>
std::size_t insertEntries(PatternTrie& trie, const char* const* entries, std::size_t first) {
  HeldStorage<Node> held = holdStorage<Node>(trie);
  std::size_t i = first;
  for (; entries[i] != nullptr; ++i) {
    const auto* entry = reinterpret_cast<const unsigned char*>(entries[i]);
    if (insertOnePass<Node, false>(trie, held, entry, nullptr) != Pass::taken) return i;
  }
  writeBack(trie, held);
  return i;
}

template <typename Node>
std::size_t insertLines(PatternTrie& trie, const unsigned char* bytes, std::size_t available, bool atEnd,
                        std::uint32_t& lines) {
  HeldStorage<Node> held = holdStorage<Node>(trie);
  std::size_t at = 0;
  for (;;) {
    const LineCut cut = cutPatternLine(bytes + at, available - at, atEnd);
    if (cut.needMore || cut.line.end != LineEnd::lineFeed || cut.line.cutAtNul) break;
    const unsigned char* pattern = bytes + at;
    if (insertOnePass<Node, true>(trie, held, pattern, pattern + cut.line.length) != Pass::taken) return at;
    at += cut.consumed;
    ++lines;
  }
  writeBack(trie, held);
  return at;
}

template <typename Node>
int insertWrittenPatternAs(PatternTrie& trie, const unsigned char* bytes, std::size_t length) {
  HeldStorage<Node> held = holdStorage<Node>(trie);
  if (insertOnePass<Node, true>(trie, held, bytes, bytes + length) != Pass::taken) return 0;
  writeBack(trie, held);
  return 1;
}

}  // namespace

std::size_t PatternTrie::nodeBytes() const { return nodeChunkTotal(*this); }

std::size_t PatternTrie::recordBytes() const { return sizeof(PatternTrie) + otherChunkTotal(*this); }

std::int32_t appendPriorityDigit(std::int32_t priority, int digit) {
  if (priority <= plainDigitLimit || priority <= (largestPriority - digit) / 10) {
    return priority * 10 + digit;
  }
  return digit % 2 == 1 ? largestPriority : largestPriority - 1;
}

PatternRecord* parsePattern(PatternTrie& trie, const char* pattern) {
  return parsePattern(trie, pattern, std::strlen(pattern));
}

PatternRecord* parsePattern(PatternTrie& trie, const char* pattern, std::size_t length) {
  // One piece of storage: the record, its letters (m and a zero) and its
  // values (m + 1), with room for a pattern of symbols only.
  //   record | letters b a n \0 . . | values 0 1 0 0 . .
  if (length >= std::numeric_limits<std::uint32_t>::max() ||
      length > (std::numeric_limits<std::size_t>::max() - 64) / 6) {
    trie.storageRefused = 1;
    return nullptr;
  }
  const std::size_t letterBytes = (length + 1 + alignof(std::int32_t) - 1) & ~(alignof(std::int32_t) - 1);
  unsigned char* bytes =
      takeBytes(trie, sizeof(PatternRecord) + letterBytes + sizeof(std::int32_t) * (length + 1));
  if (bytes == nullptr) return nullptr;
  auto* record = reinterpret_cast<PatternRecord*>(bytes);
  unsigned char* letters = bytes + sizeof(PatternRecord);
  auto* values = reinterpret_cast<std::int32_t*>(letters + letterBytes);

  // Gap g collects its digit run; each symbol closes a gap.
  std::size_t gap = 0;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c >= '0' && c <= '9') {
      value = appendPriorityDigit(value, c - '0');
    } else {
      values[gap] = value;
      letters[gap++] = c;
      value = 0;
    }
  }
  values[gap] = value;
  letters[gap] = '\0';
  *record = {letters, values, static_cast<std::uint32_t>(gap)};
  return record;
}

void releaseRecord(PatternTrie& trie, PatternRecord* record) {
  // Only the most recent piece of the arena goes back; any other stays
  // unused until freeTrie.
  if (record != nullptr) giveBackBytes(trie, reinterpret_cast<unsigned char*>(record));
}

int trieInsert(PatternTrie& trie, PatternRecord* record) {
  if (record == nullptr) return 0;
  return withNodeType(trie, [&](auto type) { return insertParsed<typename decltype(type)::type>(trie, record); });
}

std::size_t insertWrittenPatterns(PatternTrie& trie, const char* const* entries, std::size_t first) {
  if (trie.storageRefused) return first;
  return withNodeType(trie,
                      [&](auto type) { return insertEntries<typename decltype(type)::type>(trie, entries, first); });
}

int insertWrittenPattern(PatternTrie& trie, const char* pattern, std::size_t length) {
  if (trie.storageRefused) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(pattern);
  return withNodeType(
      trie, [&](auto type) { return insertWrittenPatternAs<typename decltype(type)::type>(trie, bytes, length); });
}

std::size_t insertPatternLines(PatternTrie& trie, const unsigned char* bytes, std::size_t available, bool atEnd,
                               std::uint32_t& lines) {
  if (trie.storageRefused) return 0;
  return withNodeType(trie, [&](auto type) {
    return insertLines<typename decltype(type)::type>(trie, bytes, available, atEnd, lines);
  });
}

PatternTrie* newTrie(NodeWidth width, const LetterClasses& letters, const DiagnosticSink& sink) {
  auto* trie = static_cast<PatternTrie*>(allocateBlock(sizeof(PatternTrie)));
  if (trie == nullptr) {
    report(sink, Diagnostic::outOfMemory);
    return nullptr;
  }
  new (trie) PatternTrie{};
  if (!initStorage(*trie, width, static_cast<int>(letters.symbolCount), sink)) {
    freeTrie(trie);
    return nullptr;
  }
  trie->letters = letters;
  for (int c = 0; c < 256; ++c) {
    const unsigned char slot = letters.symbolOf[c];
    trie->byteKinds[c] = slot < letters.symbolCount ? slot : outsideKind;
  }
  for (int d = 0; d <= 9; ++d) trie->byteKinds['0' + d] = static_cast<unsigned char>(digitKind + d);
  trie->byteKinds[0] = endKind;
  return trie;
}

PatternTrie* buildTrie(const PatternSource& source, NodeWidth width, const LetterClasses& letters,
                       const DiagnosticSink& sink) {
  PatternTrie* trie = newTrie(width, letters, sink);
  if (trie == nullptr) return nullptr;
  while (!trie->storageRefused && !trie->readFailed) {
    PatternRecord* record = source.next(*trie, source.context);
    if (record == nullptr) break;
    trieInsert(*trie, record);
  }
  return trie;
}

void freeTrie(PatternTrie* trie) {
  if (trie == nullptr) return;
  releaseStorage(*trie);
  releaseBlock(trie);
}

std::uint32_t childOf(const PatternTrie& trie, std::uint32_t node, int slot) {
  return withNodeType(trie, [&](auto type) -> std::uint32_t {
    return nodeAt<typename decltype(type)::type>(trie, node).children[slot];
  });
}

std::uint32_t recordOf(const PatternTrie& trie, std::uint32_t node) {
  return withNodeType(
      trie, [&](auto type) -> std::uint32_t { return nodeAt<typename decltype(type)::type>(trie, node).record; });
}

}  // namespace syllabix
