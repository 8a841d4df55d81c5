#include "engine/pattern_automaton.h"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/alphabet.h"
#include "engine/module_heap.h"

namespace syllabix {
namespace {

// Blocks of the module heap; a refused one ends the build, which reports it
// once to the trie's sink.
void* checkedAlloc(std::size_t size) { return allocateBlock(size); }

}  // namespace

namespace {

// Rows start on a cache line, so that a transition and the match list
// number of its row are one line. A longer row starts on a multiple of its
// size (up to largestLine), so that distances count rows and 16 bits reach
// 65,536 of them: 8 MiB of the 128-byte rows of a set with its own letters.
constexpr std::size_t rowChunkBytes = 64 * 1024;
constexpr std::size_t cacheLine = 64;
constexpr std::size_t largestLine = 256;
constexpr std::size_t rowChunkAlignment(std::size_t rowBytes) {
  return rowBytes <= cacheLine ? cacheLine : rowBytes < largestLine ? rowBytes : largestLine;
}
constexpr std::uint32_t listChunkShift = 12;
constexpr std::uint32_t listsPerChunk = 1u << listChunkShift;
constexpr std::uint32_t prioritiesPerChunk = 64 * 1024 / sizeof(EndPriority);
static_assert(largestOwnPriorities + mergedListLimit <= prioritiesPerChunk, "a list fits one chunk");

// Row layout, 1 << strideShift entries, the trie node's: the match list
// number first, then the transitions of symbols 0 to symbolCount - 1, then
// unused entries.
constexpr std::uint32_t listEntry = 0;
inline constexpr std::uint32_t transitionEntry(std::uint32_t symbol) { return symbol + 1; }

// A row by the state's number, through the chunk table.
template <typename Entry>
inline Entry* rowOfNumber(const PatternAutomaton& automaton, std::uint32_t state) {
  const std::uint32_t mask = (1u << automaton.rowShift) - 1;
  return static_cast<Entry*>(automaton.rowChunks[state >> automaton.rowShift]) +
         (static_cast<std::size_t>(state & mask) << automaton.strideShift);
}

// What a row entry says of the state's number: its row's distance from
// rowBase in lines, or the number itself.
template <typename Entry>
inline std::uint32_t entryOfNumber(const PatternAutomaton& automaton, std::uint32_t state) {
  if (automaton.rowBase == nullptr) return state;
  const auto* row = reinterpret_cast<const unsigned char*>(rowOfNumber<Entry>(automaton, state));
  return static_cast<std::uint32_t>(static_cast<std::size_t>(row - automaton.rowBase) >> automaton.lineShift);
}

// A row by an entry that leads to it.
template <typename Entry>
inline Entry* rowOfEntry(const PatternAutomaton& automaton, std::uint32_t entry) {
  if (automaton.rowBase == nullptr) return rowOfNumber<Entry>(automaton, entry);
  return reinterpret_cast<Entry*>(const_cast<unsigned char*>(automaton.rowBase) +
                                  (static_cast<std::size_t>(entry) << automaton.lineShift));
}

inline MatchList& listAt(const PatternAutomaton& automaton, std::uint32_t number) {
  return automaton.listChunks[number >> listChunkShift][number & (listsPerChunk - 1)];
}

// List 0, no priorities, has the window of zeros at the start of chunk 0.
inline unsigned char* windowAt(const PatternAutomaton& automaton, std::uint32_t number) {
  return automaton.windowChunks[number >> listChunkShift] + windowGaps * (number & (listsPerChunk - 1));
}

// The word bytes' symbols from the trie's letters, those past the
// automaton's symbols outside it.
void takeSlots(PatternAutomaton& automaton, const LetterClasses& letters) {
  automaton.lettersAreSymbols = true;
  for (int c = 0; c < 256; ++c) {
    const unsigned char symbol = letters.slotOf[c];
    automaton.slotOf[c] = symbol < automaton.symbolCount ? symbol : notASymbol;
    if (letters.isLetter[c] != 0 && symbol >= automaton.symbolCount) automaton.lettersAreSymbols = false;
  }
}

// The raw blocks of the row chunks follow their aligned starts in the same
// table.
void** rowBlocks(const PatternAutomaton& automaton) { return automaton.rowChunks + automaton.rowChunkCount; }

// count priorities in one chunk, or none when storage is refused.
EndPriority* takePriorities(PatternAutomaton& automaton, std::uint32_t count) {
  if (count > automaton.prioritiesLeft) {
    if (automaton.priorityChunkCount == automaton.priorityChunkCapacity) {
      const std::uint32_t grown = automaton.priorityChunkCapacity == 0 ? 8 : automaton.priorityChunkCapacity * 2;
      auto** chunks = static_cast<unsigned char**>(checkedAlloc(sizeof(unsigned char*) * grown));
      if (chunks == nullptr) return nullptr;
      if (automaton.priorityChunkCount > 0) {
        std::memcpy(chunks, automaton.priorityChunks, sizeof(unsigned char*) * automaton.priorityChunkCount);
      }
      releaseBlock(automaton.priorityChunks);
      automaton.priorityChunks = chunks;
      automaton.priorityChunkCapacity = grown;
    }
    auto* chunk = static_cast<unsigned char*>(checkedAlloc(sizeof(EndPriority) * prioritiesPerChunk));
    if (chunk == nullptr) return nullptr;
    automaton.priorityChunks[automaton.priorityChunkCount++] = chunk;
    automaton.priorityCursor = reinterpret_cast<EndPriority*>(chunk);
    automaton.prioritiesLeft = prioritiesPerChunk;
  }
  EndPriority* taken = automaton.priorityCursor;
  automaton.priorityCursor += count;
  automaton.prioritiesLeft -= count;
  return taken;
}

// Returns the last count priorities taken.
void giveBackPriorities(PatternAutomaton& automaton, std::uint32_t count) {
  automaton.priorityCursor -= count;
  automaton.prioritiesLeft += count;
}

// The window chunk beside list chunk k, unless there is one; false when
// storage is refused.
bool takeWindowChunk(PatternAutomaton& automaton, std::uint32_t k) {
  if (automaton.windowChunks[k] != nullptr) return true;
  automaton.windowChunks[k] = static_cast<unsigned char*>(checkedAlloc(windowGaps * listsPerChunk));
  if (automaton.windowChunks[k] == nullptr) return false;
  if (k == 0) std::memset(automaton.windowChunks[k], 0, windowGaps);
  return true;
}

// A new list number, or 0 when storage is refused. There is room in the
// chunk table for one list per state.
std::uint32_t newList(PatternAutomaton& automaton) {
  const std::uint32_t number = automaton.listCount + 1;
  if (automaton.windowed) {
    if (!takeWindowChunk(automaton, number >> listChunkShift)) return 0;
  } else {
    MatchList*& chunk = automaton.listChunks[number >> listChunkShift];
    if (chunk == nullptr) {
      chunk = static_cast<MatchList*>(checkedAlloc(sizeof(MatchList) * listsPerChunk));
      if (chunk == nullptr) return 0;
    }
  }
  automaton.listCount = number;
  return number;
}

struct ListResult {
  std::uint32_t number;
  AutomatonOutcome outcome;
};

// The match list of a state at this depth whose trie node has this record
// and whose failure state has failList. A state without priorities of its
// own shares its failure state's list.
//
// Both lists are kept in ascending back order, so the merge is one pass:
//   own record of "ab" with priorities at gaps 0 and 2:  back 2, back 0
ListResult stateList(PatternAutomaton& automaton, const PatternTrie& trie, std::uint32_t record, std::uint32_t depth,
                     std::uint32_t failList) {
  if (record == noRecord) return {failList, AutomatonOutcome::built};
  const StoredRecord& own = recordAt(trie, record);
  if (own.count == 0) return {failList, AutomatonOutcome::built};
  if (own.count > largestOwnPriorities) return {0, AutomatonOutcome::notHeld};
  const MatchList* inherited = failList != 0 ? &listAt(automaton, failList) : nullptr;
  const std::uint32_t inheritedCount = inherited != nullptr ? inherited->count : 0;
  const std::uint32_t reserved = own.count + inheritedCount;
  EndPriority* merged = takePriorities(automaton, reserved);
  if (merged == nullptr) return {0, AutomatonOutcome::outOfMemory};

  std::uint32_t i = own.count;  // own priorities, from the last gap back
  std::uint32_t j = 0;
  std::uint32_t count = 0;
  while (i > 0 || j < inheritedCount) {
    const bool ownLeft = i > 0;
    const std::uint32_t ownBack = ownLeft ? depth - own.priorities[i - 1].gap : 0;
    if (ownLeft && (j == inheritedCount || ownBack < inherited->priorities[j].back)) {
      merged[count++] = {ownBack, own.priorities[--i].value};
    } else if (ownLeft && ownBack == inherited->priorities[j].back) {
      const std::int32_t ownValue = own.priorities[--i].value;
      const std::int32_t inheritedValue = inherited->priorities[j++].value;
      merged[count++] = {ownBack, ownValue > inheritedValue ? ownValue : inheritedValue};
    } else {
      merged[count++] = inherited->priorities[j++];
    }
  }
  std::uint32_t next = inherited != nullptr ? inherited->next : 0;
  if (count > mergedListLimit && inherited != nullptr) {
    // Too long to merge: the own priorities, then the failure state's list.
    for (std::uint32_t k = 0; k < own.count; ++k) {
      const GapPriority& priority = own.priorities[own.count - 1 - k];
      merged[k] = {depth - priority.gap, priority.value};
    }
    count = own.count;
    next = failList;
  }
  giveBackPriorities(automaton, reserved - count);
  const std::uint32_t number = newList(automaton);
  if (number == 0) return {0, AutomatonOutcome::outOfMemory};
  listAt(automaton, number) = {merged, count, next};
  return {number, AutomatonOutcome::built};
}

// The same as a window: the failure state's window raised by the own
// priorities. One that a byte or the window can't hold gives notHeld, and
// the build starts over with lists.
ListResult stateWindow(PatternAutomaton& automaton, const PatternTrie& trie, std::uint32_t record,
                       std::uint32_t depth, std::uint32_t failWindow) {
  if (record == noRecord) return {failWindow, AutomatonOutcome::built};
  const StoredRecord& own = recordAt(trie, record);
  if (own.count == 0) return {failWindow, AutomatonOutcome::built};
  const std::uint32_t number = newList(automaton);
  if (number == 0) return {0, AutomatonOutcome::outOfMemory};
  unsigned char* window = windowAt(automaton, number);
  std::memcpy(window, windowAt(automaton, failWindow), windowGaps);
  for (std::uint32_t k = 0; k < own.count; ++k) {
    const GapPriority& priority = own.priorities[k];
    const std::uint32_t back = depth - priority.gap;
    if (back >= windowGaps || priority.value < 1 || priority.value > 255) return {0, AutomatonOutcome::notHeld};
    unsigned char& gap = window[windowGaps - 1 - back];
    const auto value = static_cast<unsigned char>(priority.value);
    gap = value > gap ? value : gap;
  }
  return {number, AutomatonOutcome::built};
}

// A state reached by the breadth-first pass and not yet filled. States are
// numbered in the order they are reached, so the queue is indexed by state
// and read and written front to back.
struct QueuedState {
  std::uint32_t trieNode;
  std::uint32_t fail;
  std::uint32_t depth;
};

// Lanes: a row and a trie node are the same bytes, 16-bit entries over
// narrow nodes (4 lanes of 16 bytes for 31 symbols, 8 for a set's own
// letters, and the automaton takes every symbol of the trie), and SSE2
// copies a row and finds a node's children a lane at a time. The general
// forms (0) copy entry by entry and test every slot, a branch each, which
// costs the build more than its memory traffic
// (bench/automaton_benchmark.cpp, builds).
template <std::uint32_t Lanes, typename Entry>
inline void copyRow(Entry* row, const Entry* from, std::uint32_t symbols) {
#if defined(__SSE2__)
  if constexpr (Lanes != 0) {
    const auto* source = reinterpret_cast<const __m128i*>(from);
    auto* target = reinterpret_cast<__m128i*>(row);
    for (std::uint32_t k = 0; k < Lanes; k += 4) {
      const __m128i a = _mm_load_si128(source + k);
      const __m128i b = _mm_load_si128(source + k + 1);
      const __m128i c = _mm_load_si128(source + k + 2);
      const __m128i d = _mm_load_si128(source + k + 3);
      _mm_store_si128(target + k, a);
      _mm_store_si128(target + k + 1, b);
      _mm_store_si128(target + k + 2, c);
      _mm_store_si128(target + k + 3, d);
    }
    return;
  }
#endif
  std::memcpy(row + 1, from + 1, sizeof(Entry) * symbols);
}

// Bit s set when the node has a child for symbol first + s, of the 64
// symbols from first on (fewer when symbols ends before). With lanes,
// first is 0 and every slot of the node counts.
template <std::uint32_t Lanes, typename Node>
inline std::uint64_t childMask(const Node& node, std::uint32_t first, std::uint32_t symbols) {
#if defined(__SSE2__)
  if constexpr (Lanes != 0) {
    // Entry 0 is the record, entries 1 on the children.
    const auto* lanes = reinterpret_cast<const __m128i*>(&node);
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t empty = 0;
    for (std::uint32_t k = 0; k < Lanes; k += 2) {
      const __m128i pair = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_loadu_si128(lanes + k), zero),
                                           _mm_cmpeq_epi16(_mm_loadu_si128(lanes + k + 1), zero));
      empty |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(pair))) << (8 * k);
    }
    constexpr std::uint64_t entries = Lanes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * Lanes)) - 1;
    return (~empty & entries) >> 1;
  }
#endif
  const std::uint32_t end = symbols - first < 64 ? symbols : first + 64;
  std::uint64_t children = 0;
  for (std::uint32_t symbol = first; symbol < end; ++symbol) {
    children |= static_cast<std::uint64_t>(node.children[symbol] != noNode) << (symbol - first);
  }
  return children;
}

// Numbers the states breadth first and fills their rows. A state's failure
// state is shallower, so its row is finished when the state's turn comes:
// the state's row starts as a copy of it, and the trie's children replace
// the copied transitions. Rows are written in state order.
template <typename Node, typename Entry, std::uint32_t Lanes>
AutomatonOutcome fillRows(PatternAutomaton& automaton, const PatternTrie& trie, QueuedState* queue) {
  const std::uint32_t symbols = automaton.symbolCount;
  queue[0] = {rootNode, 0, 0};
  std::uint32_t reachedCount = 1;
  for (std::uint32_t state = 0; state < reachedCount; ++state) {
    const QueuedState queued = queue[state];
    Entry* row = rowOfNumber<Entry>(automaton, state);
    const Node& node = nodeAt<Node>(trie, queued.trieNode);
    if (state == 0) {
      for (std::uint32_t k = 1; k < (1u << automaton.strideShift); ++k) row[k] = static_cast<Entry>(automaton.rootEntry);
      row[listEntry] = 0;
    } else {
      const Entry* failRow = rowOfEntry<Entry>(automaton, queued.fail);
      copyRow<Lanes>(row, failRow, symbols);
      const ListResult list = automaton.windowed
                                  ? stateWindow(automaton, trie, node.record, queued.depth, failRow[listEntry])
                                  : stateList(automaton, trie, node.record, queued.depth, failRow[listEntry]);
      if (list.outcome != AutomatonOutcome::built) return list.outcome;
      row[listEntry] = static_cast<Entry>(list.number);
    }
    for (std::uint32_t first = 0; first < symbols; first += 64) {
      std::uint64_t children = childMask<Lanes>(node, first, symbols);
      for (; children != 0; children &= children - 1) {
        const std::uint32_t symbol = first + static_cast<std::uint32_t>(std::countr_zero(children));
        // The root's children fail to the root; any other state's child to
        // the failure state's transition, still in the row.
        const std::uint32_t childFail = state == 0 ? automaton.rootEntry : row[transitionEntry(symbol)];
        queue[reachedCount] = {node.children[symbol], childFail, queued.depth + 1};
        row[transitionEntry(symbol)] = static_cast<Entry>(entryOfNumber<Entry>(automaton, reachedCount++));
      }
    }
  }
  automaton.stateCount = reachedCount;
  return AutomatonOutcome::built;
}

AutomatonOutcome fillAllRows(PatternAutomaton& automaton, const PatternTrie& trie, QueuedState* queue) {
  const bool narrow = automaton.width == NodeWidth::narrow;
  if (narrow && trie.width == NodeWidth::narrow && automaton.symbolCount == trie.letters.symbolCount) {
    static_assert(sizeof(NarrowNode) == sizeof(std::uint16_t) << 5, "a row of 31 symbols is a narrow node");
    static_assert(sizeof(NarrowLetterNode) == sizeof(std::uint16_t) << 6, "a row of 63 is a narrow letter node");
    if (trie.slotCount == alphabetSize && automaton.strideShift == 5) {
      return fillRows<NarrowNode, std::uint16_t, 4>(automaton, trie, queue);
    }
    if (trie.slotCount == largestAlphabet && automaton.strideShift == 6) {
      return fillRows<NarrowLetterNode, std::uint16_t, 8>(automaton, trie, queue);
    }
  }
  return withNodeType(trie, [&](auto type) {
    using Node = typename decltype(type)::type;
    return narrow ? fillRows<Node, std::uint16_t, 0>(automaton, trie, queue)
                  : fillRows<Node, std::uint32_t, 0>(automaton, trie, queue);
  });
}

// Takes the chunk tables and the row chunks for nodeCount states.
bool takeTables(PatternAutomaton& automaton, std::uint32_t nodeCount, std::size_t entryBytes, RowEntries entries) {
  const std::size_t rowBytes = entryBytes << automaton.strideShift;
  const std::size_t alignment = rowChunkAlignment(rowBytes);
  std::uint32_t rowShift = 0;
  while ((rowBytes << (rowShift + 1)) <= rowChunkBytes) ++rowShift;
  automaton.rowShift = rowShift;
  const std::uint32_t rowChunks = ((nodeCount - 1) >> rowShift) + 1;
  automaton.rowChunks = static_cast<void**>(checkedAlloc(sizeof(void*) * 2 * rowChunks));
  if (automaton.rowChunks == nullptr) return false;
  std::memset(automaton.rowChunks, 0, sizeof(void*) * 2 * rowChunks);
  automaton.rowChunkCount = rowChunks;
  const std::size_t chunkBytes = rowBytes << rowShift;
  for (std::uint32_t k = 0; k < rowChunks; ++k) {
    void* block = checkedAlloc(chunkBytes + alignment);
    if (block == nullptr) return false;
    rowBlocks(automaton)[k] = block;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    automaton.rowChunks[k] = reinterpret_cast<void*>((address + alignment - 1) & ~(alignment - 1));
  }
  if (entries == RowEntries::distances) {
    // Distances need every row within an entry's reach of the lowest chunk.
    auto lowest = reinterpret_cast<std::uintptr_t>(automaton.rowChunks[0]);
    std::uintptr_t highest = lowest;
    for (std::uint32_t k = 1; k < rowChunks; ++k) {
      const auto start = reinterpret_cast<std::uintptr_t>(automaton.rowChunks[k]);
      lowest = start < lowest ? start : lowest;
      highest = start > highest ? start : highest;
    }
    std::uint32_t lineShift = 0;
    while ((std::size_t{1} << (lineShift + 1)) <= rowBytes && (std::size_t{1} << (lineShift + 1)) <= alignment) {
      ++lineShift;
    }
    automaton.lineShift = lineShift;
    const std::uint64_t lastLine = ((static_cast<std::uint64_t>(highest - lowest) + chunkBytes) >> lineShift) - 1;
    const std::uint64_t reach = entryBytes == sizeof(std::uint16_t) ? 0xFFFFu : 0xFFFFFFFFu;
    if (lastLine <= reach) {
      automaton.rowBase = reinterpret_cast<const unsigned char*>(lowest);
    } else if (((static_cast<std::uint64_t>(rowChunks) * chunkBytes) >> lineShift) - 1 <= reach) {
      // The chunks lie too far apart (a heap with holes from earlier
      // blocks), but the rows would be in reach side by side: they move
      // into one block.
      void* block = checkedAlloc(static_cast<std::size_t>(rowChunks) * chunkBytes + alignment);
      if (block == nullptr) return false;
      const auto address = (reinterpret_cast<std::uintptr_t>(block) + alignment - 1) & ~(alignment - 1);
      for (std::uint32_t k = 0; k < rowChunks; ++k) {
        releaseBlock(rowBlocks(automaton)[k]);
        rowBlocks(automaton)[k] = nullptr;
        automaton.rowChunks[k] = reinterpret_cast<void*>(address + std::size_t{k} * chunkBytes);
      }
      rowBlocks(automaton)[0] = block;
      automaton.rowBase = reinterpret_cast<const unsigned char*>(address);
    }
  }
  automaton.rootEntry = automaton.rowBase == nullptr ? 0
                        : entryBytes == sizeof(std::uint16_t) ? entryOfNumber<std::uint16_t>(automaton, 0)
                                                              : entryOfNumber<std::uint32_t>(automaton, 0);
  const std::uint32_t listChunks = (nodeCount >> listChunkShift) + 1;
  automaton.listChunks = static_cast<MatchList**>(checkedAlloc(sizeof(MatchList*) * listChunks));
  if (automaton.listChunks == nullptr) return false;
  std::memset(automaton.listChunks, 0, sizeof(MatchList*) * listChunks);
  automaton.listChunkCount = listChunks;
  automaton.windowChunks = static_cast<unsigned char**>(checkedAlloc(sizeof(unsigned char*) * listChunks));
  if (automaton.windowChunks == nullptr) return false;
  std::memset(automaton.windowChunks, 0, sizeof(unsigned char*) * listChunks);
  return takeWindowChunk(automaton, 0);
}

// The root's priorities, as the trie holds them.
bool copyRootRecord(PatternAutomaton& automaton, const PatternTrie& trie) {
  const std::uint32_t record = recordOf(trie, rootNode);
  if (record == noRecord) return true;
  const StoredRecord& own = recordAt(trie, record);
  if (own.count == 0) return true;
  EndPriority* copied = takePriorities(automaton, own.count);
  if (copied == nullptr) return false;
  for (std::uint32_t k = 0; k < own.count; ++k) copied[k] = {own.priorities[k].gap, own.priorities[k].value};
  automaton.rootPriorities = copied;
  automaton.rootCount = own.count;
  return true;
}

inline void applyList(const PatternAutomaton& automaton, std::uint32_t number, std::int32_t* end) {
  do {
    const MatchList& list = listAt(automaton, number);
    const EndPriority* priorities = list.priorities;
    for (std::uint32_t k = 0; k < list.count; ++k) {
      std::int32_t& gap = *(end - priorities[k].back);
      const std::int32_t value = priorities[k].value;
      gap = value > gap ? value : gap;
    }
    number = list.next;
  } while (number != 0);
}

template <typename Entry>
void walkStates(const PatternAutomaton& automaton, const unsigned char* slots, std::size_t length,
                std::int32_t* gapPriorities) {
  const std::uint32_t symbols = automaton.symbolCount;
  std::uint32_t state = automaton.rootEntry;
  for (std::size_t p = 0; p < length; ++p) {
    const std::uint32_t symbol = slots[p];
    if (symbol >= symbols) {
      state = automaton.rootEntry;
      continue;
    }
    state = rowOfEntry<const Entry>(automaton, state)[transitionEntry(symbol)];
    const std::uint32_t list = rowOfEntry<const Entry>(automaton, state)[listEntry];
    if (list != 0) applyList(automaton, list, gapPriorities + p + 1);
  }
}

#if defined(__SSE2__)
// How a walk finds the next row and the window: entries that are state
// numbers, looked up in the chunks; line distances from rowBase, with the
// windows in their chunks, or in one block (windowBase), or in each row's
// tail (windowsInRows).
enum class RowForm { chunked, direct, directFlatWindows, directWithWindows };

// The rows and windows of a walk, read into locals first: the stores of a
// walk could alias the automaton's fields, and each letter would read them
// again. StrideShift is the row stride when it is known at compile time
// (5 for up to 31 symbols, 6 for up to 63), so that a row's address takes
// constant shifts; 0 reads it from the automaton. Direct: entries are line
// distances from rowBase, and the next row is one shift and one add from
// the entry, with no chunk on the way from one letter to the next; with
// windows in the rows, a state's window is read from the tail of its own
// row, with no list number and no chunk on the way to it.
template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct WindowWalker {
  std::uint32_t symbols;
  std::uint32_t strideShift;
  std::uint32_t rowShift;
  std::uint32_t rowMask;
  std::uint32_t root;
  std::uint32_t lineShift;
  std::uint32_t windowInRow;  // the window's offset in its row, with windows in the rows
  const unsigned char* rowBase;
  const unsigned char* windowBase;
  void* const* rowChunks;
  unsigned char* const* windowChunks;

  explicit WindowWalker(const PatternAutomaton& automaton)
      : symbols(automaton.symbolCount),
        strideShift(StrideShift != 0 ? StrideShift : automaton.strideShift),
        rowShift(automaton.rowShift),
        rowMask((1u << automaton.rowShift) - 1),
        root(automaton.rootEntry),
        lineShift(automaton.lineShift),
        windowInRow(((automaton.width == NodeWidth::narrow ? 2u : 4u) << automaton.strideShift) - windowGaps),
        rowBase(automaton.rowBase),
        windowBase(automaton.windowBase),
        rowChunks(automaton.rowChunks),
        windowChunks(automaton.windowChunks) {}

  [[gnu::always_inline]] inline const Entry* rowOf(std::uint32_t entry) const {
    if constexpr (Direct != RowForm::chunked) {
      return reinterpret_cast<const Entry*>(rowBase + (static_cast<std::size_t>(entry) << lineShift));
    } else {
      return static_cast<const Entry*>(rowChunks[entry >> rowShift]) +
             (static_cast<std::size_t>(entry & rowMask) << strideShift);
    }
  }

  // The state after symbol (any value: one past the symbols goes back to
  // the root), and the window shifted one gap down and raised by the
  // state's window. Inlined always: a call would keep the state and the
  // window in memory, on the way from one letter to the next.
  [[gnu::always_inline]] inline void step(std::uint32_t& state, __m128i& window, std::uint32_t symbol) const {
    state = symbol < symbols ? rowOf(state)[transitionEntry(symbol)] : root;
    window = raise(state, window);
  }

  // The same for a symbol known to be one.
  [[gnu::always_inline]] inline void stepOnSymbol(std::uint32_t& state, __m128i& window,
                                                  std::uint32_t symbol) const {
    state = rowOf(state)[transitionEntry(symbol)];
    window = raise(state, window);
  }

  [[gnu::always_inline]] inline __m128i raise(std::uint32_t state, __m128i window) const {
    if constexpr (Direct == RowForm::directWithWindows) {
      const unsigned char* raised = reinterpret_cast<const unsigned char*>(rowOf(state)) + windowInRow;
      return _mm_max_epu8(_mm_srli_si128(window, 1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(raised)));
    }
    const std::uint32_t list = rowOf(state)[listEntry];
    if constexpr (Direct == RowForm::directFlatWindows) {
      const unsigned char* raised = windowBase + std::size_t{windowGaps} * list;
      return _mm_max_epu8(_mm_srli_si128(window, 1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(raised)));
    }
    const unsigned char* raised = windowChunks[list >> listChunkShift] + windowGaps * (list & (listsPerChunk - 1));
    return _mm_max_epu8(_mm_srli_si128(window, 1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(raised)));
  }
};

// The walk with windows. After the letter at p the register holds gaps
// p + 1 - 15 to p + 1, the last in its top byte:
//   window lanes:   0 ... 14  15
//   gap:            p-14 ... p+1
// Each letter shifts the window down one gap, so the gap leaving at the
// bottom is final (no later match reaches back so far), and raises it by
// the window of the state reached.
template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
void walkWindows(const PatternAutomaton& automaton, const unsigned char* slots, std::size_t length,
                 std::int32_t* gapPriorities) {
  const WindowWalker<Entry, StrideShift, Direct> walker(automaton);
  std::uint32_t state = walker.root;
  __m128i window = _mm_setzero_si128();
  for (std::size_t p = 0; p < length; ++p) {
    if (p >= windowGaps - 1) gapPriorities[p + 1 - windowGaps] = _mm_cvtsi128_si32(window) & 0xFF;
    walker.step(state, window, slots[p]);
  }
  // Lane j holds gap length + 1 - windowGaps + j: the lanes of gaps 0 to
  // length, widened four at a time, go out in one copy.
  alignas(16) std::int32_t last[windowGaps];
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_unpacklo_epi8(window, zero);
  const __m128i high = _mm_unpackhi_epi8(window, zero);
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_unpacklo_epi16(low, zero));
  _mm_store_si128(reinterpret_cast<__m128i*>(last + 4), _mm_unpackhi_epi16(low, zero));
  _mm_store_si128(reinterpret_cast<__m128i*>(last + 8), _mm_unpacklo_epi16(high, zero));
  _mm_store_si128(reinterpret_cast<__m128i*>(last + 12), _mm_unpackhi_epi16(high, zero));
  const std::size_t lanes = length + 1 < windowGaps ? length + 1 : windowGaps;
  std::memcpy(gapPriorities + (length + 1 - lanes), last + (windowGaps - lanes), sizeof(std::int32_t) * lanes);
}

// Bit j set when gap first + j of the window's lanes is odd.
inline std::uint32_t oddLanes(__m128i window) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(window, 7)));
}

// Bit j set when byte j of the 16 at bytes is a letter of the design's
// word rule: A-Z, a-z, ß, and ä ö ü in either case. A byte with 0x20 set
// is a-z when it lies 0x61 to 0x7A, told by one signed compare once moved
// to the bottom of the signed range.
inline std::uint32_t designLetterMask(__m128i v) {
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i ascii = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(0x1F)), _mm_set1_epi8(-102));
  const __m128i sharp = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xDF)));
  const __m128i a = _mm_cmpeq_epi8(lower, _mm_set1_epi8(static_cast<char>(0xE4)));
  const __m128i o = _mm_cmpeq_epi8(lower, _mm_set1_epi8(static_cast<char>(0xF6)));
  const __m128i u = _mm_cmpeq_epi8(lower, _mm_set1_epi8(static_cast<char>(0xFC)));
  const __m128i any = _mm_or_si128(_mm_or_si128(ascii, sharp), _mm_or_si128(a, _mm_or_si128(o, u)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(any));
}

// The same for a set with letters of its own (é, ñ): the design's letters,
// and each further byte from 0x80 on looked up. Such bytes are rare in
// German text, so the lookups seldom run and their branch is well
// predicted; the whole table costs a load and a shift for every byte.
inline std::uint32_t designAndOwnLetterMask(const unsigned char* bytes, const unsigned char* isLetter) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  std::uint32_t mask = designLetterMask(v);
  for (auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(v)) & ~mask; high != 0; high &= high - 1) {
    const auto j = static_cast<std::uint32_t>(std::countr_zero(high));
    mask |= static_cast<std::uint32_t>(isLetter[bytes[j]] != 0) << j;
  }
  return mask;
}

inline std::uint32_t tableLetterMask(const unsigned char* bytes, const unsigned char* isLetter) {
  std::uint32_t mask = 0;
  for (int j = 0; j < 16; ++j) mask |= static_cast<std::uint32_t>(isLetter[bytes[j]] != 0) << j;
  return mask;
}

inline void copy16(void* to, const void* from) {
  _mm_storeu_si128(static_cast<__m128i*>(to), _mm_loadu_si128(static_cast<const __m128i*>(from)));
}

// Flags 0 to n (n below 32) from the bits of breaks, bit k to flag k:
// eight at a time, the last eight overlapping the ones before, each bit
// spread to the bottom of its byte in three shifts (x86 stores the low
// byte first).
inline std::uint64_t spreadBits(std::uint32_t bits) {
  std::uint64_t spread = bits & 0xFFu;
  spread = (spread | spread << 28) & 0x0000000F0000000Full;
  spread = (spread | spread << 14) & 0x0003000300030003ull;
  return (spread | spread << 7) & 0x0101010101010101ull;
}
inline void writeFlags(unsigned char* flags, std::uint32_t breaks, std::size_t n) {
  if (n + 1 < 8) {
    for (std::size_t k = 0; k <= n; ++k) flags[k] = static_cast<unsigned char>((breaks >> k) & 1);
    return;
  }
  std::size_t k = 0;
  for (; k + 8 <= n + 1; k += 8) {
    const std::uint64_t spread = spreadBits(breaks >> k);
    std::memcpy(flags + k, &spread, sizeof spread);
  }
  // The last eight flags once more, over what the loop wrote.
  if (k != n + 1) {
    const std::uint64_t spread = spreadBits(breaks >> (n - 7));
    std::memcpy(flags + n - 7, &spread, sizeof spread);
  }
}

// breakWindow's gaps as a word's letters: breaks before letters from to
// to - 1, an empty span where the minimums cross.
struct BreakSpan {
  std::size_t from;
  std::size_t to;
};
inline BreakSpan breakSpan(std::size_t letterCount, std::int32_t leftMin, std::int32_t rightMin) {
  const BreakWindow window = breakWindow(static_cast<std::int64_t>(letterCount), Minimums{leftMin, rightMin});
  return {static_cast<std::size_t>(window.from),
          static_cast<std::size_t>(window.to > window.from ? window.to : window.from)};
}

// After a word of n letters and its frame, the last window's lane
// k + frameLane - n holds the gap before letter k, so that the breaks of a
// word of up to shortLetters letters come out of the last window alone.
constexpr std::size_t frameLane = windowGaps - 2;
constexpr std::size_t shortLetters = frameLane;

// How a text walk finds the letters of 16 bytes: the design's word rule;
// the design's with letters of the set's own from 0x80 on; or the table.
enum class LetterRule { design, designAndOwn, table };

// One text's walk. LettersAreSymbols: every letter of the text is a symbol
// below the count, so a letter's step needs no test. The room the fast
// forms take: 16-byte copies read the text and write the output up to 64
// bytes on, so they are used while that much text is left.
template <typename Entry, std::uint32_t StrideShift, RowForm Direct, LetterRule Letters, bool LettersAreSymbols>
struct TextWalk {
  WindowWalker<Entry, StrideShift, Direct> walker;
  const unsigned char* slotOf;
  const unsigned char* isLetter;
  std::uint32_t frameSymbol;  // the full stop's symbol, or past the symbols
  std::uint32_t framedState;  // the state after a word's opening full stop
  __m128i framedWindow;       // and its window
  char hyphen;
  std::int32_t leftMin;
  std::int32_t rightMin;
  std::uint32_t shortBreaks[shortLetters + 1];  // bit k: a break before letter k may go there

  TextWalk(const PatternAutomaton& automaton, const unsigned char* letters, char hyphenByte, std::int32_t left,
           std::int32_t right)
      : walker(automaton),
        slotOf(automaton.slotOf),
        isLetter(letters),
        frameSymbol(automaton.slotOf[static_cast<unsigned char>('.')]),
        hyphen(hyphenByte),
        leftMin(left),
        rightMin(right) {
    framedState = automaton.framedEntry;
    framedWindow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(automaton.framedWindow));
  }

  // The spans of short words, once per text.
  void prepareShortWords() {
    for (std::size_t n = 0; n <= shortLetters; ++n) {
      const BreakSpan span = breakSpan(n, leftMin, rightMin);
      shortBreaks[n] = span.from < span.to ? ((1u << span.to) - 1) & ~((1u << span.from) - 1) : 0;
    }
  }

  std::uint32_t letterMask(const unsigned char* bytes) const {
    if constexpr (Letters == LetterRule::design) {
      return designLetterMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    } else if constexpr (Letters == LetterRule::designAndOwn) {
      return designAndOwnLetterMask(bytes, isLetter);
    } else {
      return tableLetterMask(bytes, isLetter);
    }
  }

  [[gnu::always_inline]] inline void stepLetter(std::uint32_t& state, __m128i& window, unsigned char byte) const {
    if constexpr (LettersAreSymbols) {
      walker.stepOnSymbol(state, window, slotOf[byte]);
    } else {
      walker.step(state, window, slotOf[byte]);
    }
  }


  // A word of 1 to shortLetters letters, with at least 64 bytes of text
  // from its start: the breaks from the last window, the letters copied 16
  // bytes at a time.
  char* shortWord(char* out, const unsigned char* word, std::size_t n) const {
    std::uint32_t state = framedState;
    __m128i window = framedWindow;
    for (std::size_t i = 0; i < n; ++i) stepLetter(state, window, word[i]);
    walker.step(state, window, frameSymbol);
    std::uint32_t breaks = (oddLanes(window) >> (frameLane - n)) & shortBreaks[n];
    if (breaks == 0) {
      copy16(out, word);
      return out + n;
    }
    std::size_t from = 0;
    do {
      const auto k = static_cast<std::size_t>(std::countr_zero(breaks));
      copy16(out, word + from);
      out += k - from;
      *out++ = hyphen;
      from = k;
      breaks &= breaks - 1;
    } while (breaks != 0);
    copy16(out, word + from);
    return out + (n - from);
  }

  // Any word, a letter at a time: the gap leaving the window's bottom is
  // final, and the letter after it goes out with its hyphen; the last
  // window gives the rest.
  char* anyWord(char* out, const unsigned char* word, std::size_t n) const {
    const BreakSpan span = breakSpan(n, leftMin, rightMin);
    std::uint32_t state = framedState;
    __m128i window = framedWindow;
    // Framed byte p is letter p - 1; before it, lane 0 holds gap p - 15,
    // the one before letter p - 16.
    for (std::size_t p = 1; p <= n + 1; ++p) {
      if (p >= windowGaps) {
        const std::size_t k = p - windowGaps;
        *out = hyphen;
        out += (static_cast<std::uint32_t>(_mm_cvtsi128_si32(window)) & 1) & (k >= span.from) & (k < span.to);
        *out++ = static_cast<char>(word[k]);
      }
      if (p <= n) {
        stepLetter(state, window, word[p - 1]);
      } else {
        walker.step(state, window, frameSymbol);
      }
    }
    const std::uint32_t odd = oddLanes(window);
    for (std::size_t k = n > frameLane ? n - frameLane : 0; k < n; ++k) {
      *out = hyphen;
      out += ((odd >> (k + frameLane - n)) & 1) & (k >= span.from) & (k < span.to);
      *out++ = static_cast<char>(word[k]);
    }
    return out;
  }

  // The breaks of a word as flags 0 to n, as findBreaks gives them: flag k
  // for the gap before letter k, streamed from the window as in anyWord.
  void wordBreaks(const unsigned char* word, std::size_t n, unsigned char* flags) const {
    const BreakSpan span = breakSpan(n, leftMin, rightMin);
    if (n <= shortLetters) {
      // A short word's breaks all come out of its last window, as in
      // shortWord: no test at each letter for a gap leaving the window.
      std::uint32_t state = framedState;
      __m128i window = framedWindow;
      for (std::size_t i = 0; i < n; ++i) stepLetter(state, window, word[i]);
      walker.step(state, window, frameSymbol);
      const std::uint32_t allowed = span.from < span.to ? ((1u << span.to) - 1) & ~((1u << span.from) - 1) : 0;
      writeFlags(flags, (oddLanes(window) >> (frameLane - n)) & allowed, n);
      return;
    }
    std::uint32_t state = framedState;
    __m128i window = framedWindow;
    flags[0] = 0;
    for (std::size_t p = 1; p <= n + 1; ++p) {
      if (p > windowGaps) {
        const std::size_t k = p - windowGaps;
        flags[k] = static_cast<unsigned char>((static_cast<std::uint32_t>(_mm_cvtsi128_si32(window)) & 1) &
                                              (k >= span.from) & (k < span.to));
      }
      if (p <= n) {
        stepLetter(state, window, word[p - 1]);
      } else {
        walker.step(state, window, frameSymbol);
      }
    }
    const std::uint32_t odd = oddLanes(window);
    for (std::size_t k = n > frameLane ? n - frameLane : 1; k < n; ++k) {
      flags[k] = static_cast<unsigned char>(((odd >> (k + frameLane - n)) & 1) & (k >= span.from) & (k < span.to));
    }
    flags[n] = 0;
  }

  char* word(char* out, const unsigned char* letters, std::size_t n, std::size_t longestWord) const {
    if (n > longestWord) {
      std::memcpy(out, letters, n);
      return out + n;
    }
    return anyWord(out, letters, n);
  }

  void run(OutputText& output, const unsigned char* text, std::size_t length, std::size_t longestWord) {
    prepareShortWords();
    char* out = output.bytes + output.length;
    std::size_t p = 0;
    while (p + 64 <= length) {
      const std::uint32_t ahead = letterMask(text + p);
      copy16(out, text + p);
      if (ahead == 0) {
        out += 16;
        p += 16;
        continue;
      }
      const auto separators = static_cast<std::size_t>(std::countr_zero(ahead));
      out += separators;
      p += separators;
      const auto run = static_cast<std::size_t>(std::countr_one(letterMask(text + p)));
      if (run <= shortLetters && run <= longestWord) {
        out = shortWord(out, text + p, run);
        p += run;
        continue;
      }
      std::size_t end = p + run;
      while (end < length && isLetter[text[end]] != 0) ++end;
      out = word(out, text + p, end - p, longestWord);
      p = end;
    }
    while (p < length) {
      while (p < length && isLetter[text[p]] == 0) *out++ = static_cast<char>(text[p++]);
      if (p == length) break;
      std::size_t end = p;
      while (end < length && isLetter[text[end]] != 0) ++end;
      out = word(out, text + p, end - p, longestWord);
      p = end;
    }
    *out = '\0';
    output.length = static_cast<std::size_t>(out - output.bytes);
  }
};


template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
void walkTextAs(OutputText& output, const PatternAutomaton& automaton, const unsigned char* text, std::size_t length,
                const unsigned char* isLetter, std::size_t longestWord, char hyphen, std::int32_t leftMin,
                std::int32_t rightMin) {
  bool lettersAreSymbols = true;
  for (int c = 0; c < 256; ++c) {
    if (isLetter[c] != 0 && automaton.slotOf[c] >= automaton.symbolCount) lettersAreSymbols = false;
  }
  const bool design = std::memcmp(isLetter, designLetterClasses.isLetter, 256) == 0;
  // The design's letters below 0x80 and among them from 0x80 on, and any
  // further ones only from 0x80 on.
  bool designAndOwn = std::memcmp(isLetter, designLetterClasses.isLetter, 0x80) == 0;
  for (int c = 0x80; c < 256; ++c) {
    if (designLetterClasses.isLetter[c] != 0 && isLetter[c] == 0) designAndOwn = false;
  }
  if (design && lettersAreSymbols) {
    TextWalk<Entry, StrideShift, Direct, LetterRule::design, true>(automaton, isLetter, hyphen, leftMin, rightMin)
        .run(output, text, length, longestWord);
  } else if (designAndOwn && lettersAreSymbols) {
    TextWalk<Entry, StrideShift, Direct, LetterRule::designAndOwn, true>(automaton, isLetter, hyphen, leftMin,
                                                                         rightMin)
        .run(output, text, length, longestWord);
  } else if (lettersAreSymbols) {
    TextWalk<Entry, StrideShift, Direct, LetterRule::table, true>(automaton, isLetter, hyphen, leftMin, rightMin)
        .run(output, text, length, longestWord);
  } else {
    TextWalk<Entry, StrideShift, Direct, LetterRule::table, false>(automaton, isLetter, hyphen, leftMin, rightMin)
        .run(output, text, length, longestWord);
  }
}
#endif

// Calls Walk<Entry, StrideShift, Direct>::run for the automaton's form.
#if defined(__SSE2__)
template <template <typename, std::uint32_t, RowForm> class Walk, typename... Arguments>
void dispatchWindows(const PatternAutomaton& automaton, Arguments&&... arguments) {
  const bool narrow = automaton.width == NodeWidth::narrow;
  // A direct walk finds the next row without the stride: one form for all.
  if (automaton.rowBase != nullptr && automaton.windowsInRows) {
    narrow ? Walk<std::uint16_t, 0, RowForm::directWithWindows>::run(automaton, arguments...)
           : Walk<std::uint32_t, 0, RowForm::directWithWindows>::run(automaton, arguments...);
  } else if (automaton.rowBase != nullptr && automaton.windowBase != nullptr) {
    narrow ? Walk<std::uint16_t, 0, RowForm::directFlatWindows>::run(automaton, arguments...)
           : Walk<std::uint32_t, 0, RowForm::directFlatWindows>::run(automaton, arguments...);
  } else if (automaton.rowBase != nullptr) {
    narrow ? Walk<std::uint16_t, 0, RowForm::direct>::run(automaton, arguments...)
           : Walk<std::uint32_t, 0, RowForm::direct>::run(automaton, arguments...);
  } else if (!narrow) {
    // Wide rows without distances (asked for, or chunks more than 2^32
    // lines apart): the general form.
    Walk<std::uint32_t, 0, RowForm::chunked>::run(automaton, arguments...);
  } else if (automaton.strideShift == 5) {
    Walk<std::uint16_t, 5, RowForm::chunked>::run(automaton, arguments...);
  } else if (automaton.strideShift == 6) {
    Walk<std::uint16_t, 6, RowForm::chunked>::run(automaton, arguments...);
  } else {
    Walk<std::uint16_t, 0, RowForm::chunked>::run(automaton, arguments...);
  }
}

// The state after the opening full stop and its window, kept with the
// automaton: a word's walk starts there without the four dependent loads
// of that first step.
template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct FramedStateOf {
  static void run(const PatternAutomaton& automaton, std::uint32_t& state, unsigned char* windowBytes) {
    const WindowWalker<Entry, StrideShift, Direct> walker(automaton);
    state = walker.root;
    __m128i window = _mm_setzero_si128();
    walker.step(state, window, automaton.slotOf[static_cast<unsigned char>('.')]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(windowBytes), window);
  }
};

// Where the rows are distances and have windowGaps bytes free after their
// transitions, each state's window goes into its row's tail: the walk then
// reaches a window with no load of a list number and a chunk on the way.
void copyWindowsIntoRows(PatternAutomaton& automaton) {
  const std::size_t entryBytes = automaton.width == NodeWidth::narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
  const std::size_t rowBytes = entryBytes << automaton.strideShift;
  if (!automaton.windowed || automaton.rowsBorrowed || automaton.rowBase == nullptr ||
      entryBytes * (transitionEntry(automaton.symbolCount)) + windowGaps > rowBytes) {
    return;
  }
  for (std::uint32_t state = 0; state < automaton.stateCount; ++state) {
    auto* row = static_cast<unsigned char*>(automaton.rowChunks[state >> automaton.rowShift]) +
                (static_cast<std::size_t>(state & ((1u << automaton.rowShift) - 1)) * rowBytes);
    std::uint32_t list = 0;
    if (entryBytes == sizeof(std::uint16_t)) {
      std::uint16_t entry = 0;
      std::memcpy(&entry, row + entryBytes * listEntry, sizeof entry);
      list = entry;
    } else {
      std::memcpy(&list, row + entryBytes * listEntry, sizeof list);
    }
    const unsigned char* window = automaton.windowChunks[list >> listChunkShift] + windowGaps * (list & (listsPerChunk - 1));
    std::memcpy(row + rowBytes - windowGaps, window, windowGaps);
  }
  automaton.windowsInRows = true;
}

// Where the rows are distances and hold no windows, the windows once more
// in one block: the walk then finds a window one shift from its number,
// with no chunk on the way (bench/library_benchmark.cpp). Only for an
// automaton built apart, which a set keeps for many texts. False when the
// block is refused.
bool gatherWindows(PatternAutomaton& automaton) {
  if (!automaton.windowed || automaton.rowsBorrowed || automaton.windowsInRows || automaton.rowBase == nullptr) {
    return true;
  }
  const std::size_t count = std::size_t{automaton.listCount} + 1;
  auto* block = static_cast<unsigned char*>(checkedAlloc(windowGaps * count));
  if (block == nullptr) return false;
  for (std::size_t done = 0; done < count; done += listsPerChunk) {
    const std::size_t here = count - done < listsPerChunk ? count - done : listsPerChunk;
    std::memcpy(block + windowGaps * done, automaton.windowChunks[done >> listChunkShift], windowGaps * here);
  }
  automaton.windowBase = block;
  return true;
}

void noteFramedState(PatternAutomaton& automaton) {
  if (!automaton.windowed) return;
  std::uint32_t state = 0;
  unsigned char window[windowGaps];
  dispatchWindows<FramedStateOf>(automaton, state, window);
  automaton.framedEntry = state;
  std::memcpy(automaton.framedWindow, window, windowGaps);
}

template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct MatchWalk {
  static void run(const PatternAutomaton& automaton, const unsigned char* slots, std::size_t length,
                  std::int32_t* gapPriorities) {
    walkWindows<Entry, StrideShift, Direct>(automaton, slots, length, gapPriorities);
  }
};

template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct TextWalkOf {
  static void run(const PatternAutomaton& automaton, OutputText& output, const unsigned char* text,
                  std::size_t length, const unsigned char* isLetter, std::size_t longestWord, char hyphen,
                  std::int32_t leftMin, std::int32_t rightMin) {
    walkTextAs<Entry, StrideShift, Direct>(output, automaton, text, length, isLetter, longestWord, hyphen, leftMin,
                                           rightMin);
  }
};
#endif

#if defined(__SSE2__)
// Lanes of a node that is a row: 16-byte lanes of a narrow node, or none
// (the general forms) for a wide one.
template <typename Node>
inline constexpr std::uint32_t nodeLanes = sizeof(Node::record) == sizeof(std::uint16_t) ? sizeof(Node) / 16 : 0;

// The first pass over the trie: whether every record fits a window, and
// how many windows there are. A child's number is above its parent's (it
// was made later), so the nodes in number order are parents before
// children, and one pass in memory order finds every depth. depths has
// room for nodeCount + 1 numbers.
template <typename Node>
AutomatonOutcome planOverTrie(const PatternTrie& trie, std::uint32_t symbols, std::uint32_t* depths,
                              std::uint32_t& windowCount) {
  windowCount = 0;
  depths[rootNode] = 0;
  for (std::uint32_t number = rootNode; number <= trie.nodeCount; ++number) {
    const Node& node = nodeAt<Node>(trie, number);
    const std::uint32_t depth = depths[number];
    if (node.record != noRecord && recordAt(trie, node.record).count != 0) {
      if (number == rootNode) return AutomatonOutcome::notHeld;
      const StoredRecord& own = recordAt(trie, node.record);
      for (std::uint32_t k = 0; k < own.count; ++k) {
        const GapPriority& priority = own.priorities[k];
        if (depth - priority.gap >= windowGaps || priority.value < 1 || priority.value > 255) {
          return AutomatonOutcome::notHeld;
        }
      }
      ++windowCount;
    }
    for (std::uint32_t first = 0; first < symbols; first += 64) {
      for (std::uint64_t children = childMask<nodeLanes<Node>>(node, first, symbols); children != 0;
           children &= children - 1) {
        const std::uint32_t symbol = first + static_cast<std::uint32_t>(std::countr_zero(children));
        depths[node.children[symbol]] = depth + 1;
      }
    }
  }
  return AutomatonOutcome::built;
}

// stateWindow for the rewrite, where the first pass has checked every
// priority and every window chunk is taken: the failure state's window
// raised by the record's priorities in a window of its own, or the failure
// state's when the record has none.
inline std::uint32_t raisedWindow(PatternAutomaton& automaton, const PatternTrie& trie, std::uint32_t record,
                                  std::uint32_t depth, std::uint32_t failWindow) {
  if (record == noRecord) return failWindow;
  const StoredRecord& own = recordAt(trie, record);
  if (own.count == 0) return failWindow;
  const std::uint32_t number = ++automaton.listCount;
  unsigned char* window = windowAt(automaton, number);
  __m128i raised = _mm_loadu_si128(reinterpret_cast<const __m128i*>(windowAt(automaton, failWindow)));
  alignas(16) unsigned char priorities[windowGaps] = {};
  for (std::uint32_t k = 0; k < own.count; ++k) {
    const GapPriority& priority = own.priorities[k];
    priorities[windowGaps - 1 - (depth - priority.gap)] = static_cast<unsigned char>(priority.value);
  }
  raised = _mm_max_epu8(raised, _mm_load_si128(reinterpret_cast<const __m128i*>(priorities)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(window), raised);
  return number;
}

// The node and the failure row of the state this many turns ahead are
// asked for early: breadth first, both lie anywhere in the trie's chunks,
// and each turn would otherwise wait for its loads
// (bench/automaton_benchmark.cpp, the automaton over the trie's nodes).
constexpr std::uint32_t prefetchStates = 8;

template <std::size_t Bytes>
inline void prefetchLines(const void* at) {
  const auto* line = static_cast<const char*>(at);
  for (std::size_t offset = 0; offset < Bytes; offset += 64) _mm_prefetch(line + offset, _MM_HINT_T0);
}

// The second pass, which takes no storage and cannot fail: each node in
// turn becomes its state's row. Its empty slots take the failure state's
// transitions (that row is finished: the failure state is shallower), its
// children become entries, and its record number the window number. A node
// is rewritten only on its own turn, so the nodes still to come keep their
// children.
template <typename Node, typename Entry>
void rewriteNodes(PatternAutomaton& automaton, const PatternTrie& trie, QueuedState* queue, std::uint32_t count) {
  constexpr std::uint32_t lanes = nodeLanes<Node>;
  constexpr std::uint32_t entries = sizeof(Node) / sizeof(Entry);
  const std::uint32_t symbols = automaton.symbolCount;
  // The root's failure row: every transition back to the root.
  alignas(16) Entry rootRow[entries];
  for (Entry& entry : rootRow) entry = static_cast<Entry>(automaton.rootEntry);
  queue[0] = {rootNode, 0, 0};
  std::uint32_t next = 1;
  for (std::uint32_t state = 0; state < count; ++state) {
    if (state + prefetchStates < next) {
      const QueuedState& ahead = queue[state + prefetchStates];
      prefetchLines<sizeof(Node)>(&nodeAt<Node>(trie, ahead.trieNode));
      prefetchLines<sizeof(Node)>(rowOfEntry<Entry>(automaton, ahead.fail));
    }
    const QueuedState queued = queue[state];
    Entry* row = reinterpret_cast<Entry*>(&nodeAt<Node>(trie, queued.trieNode));
    const Entry* failRow = state == 0 ? rootRow : rowOfEntry<Entry>(automaton, queued.fail);
    const std::uint32_t record = row[listEntry];
    if constexpr (lanes != 0) {
      // The children queued, the empty slots filled from the failure row a
      // lane at a time, then the children's entries written over the lanes.
      const std::uint64_t children = childMask<lanes>(*reinterpret_cast<const Node*>(row), 0, symbols);
      const std::uint32_t firstChild = next;
      for (std::uint64_t rest = children; rest != 0; rest &= rest - 1) {
        const std::uint32_t entry = transitionEntry(static_cast<std::uint32_t>(std::countr_zero(rest)));
        queue[next++] = {row[entry], failRow[entry], queued.depth + 1};
      }
      auto* rowLanes = reinterpret_cast<__m128i*>(row);
      const auto* failLanes = reinterpret_cast<const __m128i*>(failRow);
      const __m128i zero = _mm_setzero_si128();
      for (std::uint32_t k = 0; k < lanes; ++k) {
        const __m128i own = _mm_load_si128(rowLanes + k);
        const __m128i empty = _mm_cmpeq_epi16(own, zero);
        _mm_store_si128(rowLanes + k, _mm_or_si128(own, _mm_and_si128(empty, _mm_load_si128(failLanes + k))));
      }
      std::uint32_t child = firstChild;
      for (std::uint64_t rest = children; rest != 0; rest &= rest - 1) {
        const std::uint32_t entry = transitionEntry(static_cast<std::uint32_t>(std::countr_zero(rest)));
        row[entry] = static_cast<Entry>(entryOfNumber<Entry>(automaton, queue[child++].trieNode));
      }
    } else {
      for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        Entry& entry = row[transitionEntry(symbol)];
        const std::uint32_t failed = failRow[transitionEntry(symbol)];
        if (entry == noNode) {
          entry = static_cast<Entry>(failed);
        } else {
          queue[next++] = {entry, failed, queued.depth + 1};
          entry = static_cast<Entry>(entryOfNumber<Entry>(automaton, entry));
        }
      }
    }
    row[listEntry] = state == 0 ? 0 : static_cast<Entry>(raisedWindow(automaton, trie, record, queued.depth,
                                                                     failRow[listEntry]));
  }
}

// Entries of rows over the trie's chunks: distances in nodes where the
// chunks allow (they start on multiples of nodeChunkAlignment), else in
// the longest lines that every chunk's start allows.
void placeBorrowedRows(PatternAutomaton& automaton, std::size_t nodeBytes, std::size_t entryBytes) {
  const std::uint32_t count = automaton.rowChunkCount;
  auto lowest = reinterpret_cast<std::uintptr_t>(automaton.rowChunks[0]);
  std::uintptr_t highest = lowest;
  for (std::uint32_t k = 1; k < count; ++k) {
    const auto start = reinterpret_cast<std::uintptr_t>(automaton.rowChunks[k]);
    lowest = start < lowest ? start : lowest;
    highest = start > highest ? start : highest;
  }
  std::uintptr_t offsets = 0;
  for (std::uint32_t k = 0; k < count; ++k) offsets |= reinterpret_cast<std::uintptr_t>(automaton.rowChunks[k]) - lowest;
  auto lineShift = static_cast<std::uint32_t>(std::countr_zero(nodeBytes));
  while (lineShift > 0 && (offsets & ((std::uintptr_t{1} << lineShift) - 1)) != 0) --lineShift;
  const std::uint64_t lastLine = ((static_cast<std::uint64_t>(highest - lowest) + nodeChunkBytes) >> lineShift) - 1;
  const std::uint64_t reach = entryBytes == sizeof(std::uint16_t) ? 0xFFFFu : 0xFFFFFFFFu;
  if (lastLine <= reach) {
    automaton.rowBase = reinterpret_cast<const unsigned char*>(lowest);
    automaton.lineShift = lineShift;
  }
}

template <typename Node, typename Entry>
AutomatonBuild buildOverTrie(PatternTrie& trie) {
  constexpr std::uint32_t symbols = sizeof(Node::children) / sizeof(Node::children[0]);
  static_assert(sizeof(Node) == sizeof(Entry) * (symbols + 1), "a node is a row");
  static_assert((symbols + 1) == 32 || (symbols + 1) == 64, "rows of a power of two");
  auto* queue = static_cast<QueuedState*>(checkedAlloc(sizeof(QueuedState) * trie.nodeCount));
  if (queue == nullptr) {
    report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, AutomatonOutcome::outOfMemory};
  }
  std::uint32_t windowCount = 0;
  static_assert(sizeof(QueuedState) >= sizeof(std::uint32_t) * 2, "the queue holds the depths");
  if (planOverTrie<Node>(trie, symbols, reinterpret_cast<std::uint32_t*>(queue), windowCount) !=
      AutomatonOutcome::built) {
    releaseBlock(queue);
    return {nullptr, AutomatonOutcome::notHeld};
  }
  auto* automaton = static_cast<PatternAutomaton*>(checkedAlloc(sizeof(PatternAutomaton)));
  if (automaton == nullptr) {
    releaseBlock(queue);
    report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, AutomatonOutcome::outOfMemory};
  }
  *automaton = {};
  automaton->symbolCount = symbols;
  automaton->windowed = true;
  automaton->rowsBorrowed = true;
  automaton->width = trie.width;
  automaton->strideShift = symbols + 1 == 32 ? 5 : 6;
  automaton->rowShift = nodeChunkShift<Node>;
  automaton->rowChunks = trie.nodeChunks.chunks;
  automaton->rowChunkCount = trie.nodeChunks.count;
  takeSlots(*automaton, trie.letters);
  // Every window chunk now, so that the second pass takes nothing.
  const std::uint32_t listChunks = (windowCount >> listChunkShift) + 1;
  automaton->listChunkCount = listChunks;
  automaton->windowChunks = static_cast<unsigned char**>(checkedAlloc(sizeof(unsigned char*) * listChunks));
  bool taken = automaton->windowChunks != nullptr;
  if (taken) {
    std::memset(automaton->windowChunks, 0, sizeof(unsigned char*) * listChunks);
    automaton->listChunks = static_cast<MatchList**>(checkedAlloc(sizeof(MatchList*) * listChunks));
    taken = automaton->listChunks != nullptr;
  }
  if (taken) std::memset(automaton->listChunks, 0, sizeof(MatchList*) * listChunks);
  for (std::uint32_t k = 0; taken && k < listChunks; ++k) taken = takeWindowChunk(*automaton, k);
  if (!taken) {
    releaseBlock(queue);
    freeAutomaton(automaton);
    report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, AutomatonOutcome::outOfMemory};
  }
  placeBorrowedRows(*automaton, sizeof(Node), sizeof(Entry));
  automaton->rootEntry = entryOfNumber<Entry>(*automaton, rootNode);
  rewriteNodes<Node, Entry>(*automaton, trie, queue, trie.nodeCount);
  automaton->stateCount = trie.nodeCount;
  releaseBlock(queue);
  noteFramedState(*automaton);
  return {automaton, AutomatonOutcome::built};
}

// A word of letters alone, of up to 31 letters: every byte tested as it is
// read, the gap leaving the window's bottom kept as a bit, the last
// window's lanes after them, and the flags written from the bits; the
// walk takes from the automaton only what it reads. A longer word is
// tested first and walked as findBreaksWithAutomaton walks it.
//   bit k of breaks: the gap before letter k
//   from the bottom lane as letter k + 15 is read (k <= n - 15), from the
//   last window's lane k + frameLane - n after (k >= n - 14)
template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct LetterWordBreaksOf {
  static constexpr std::size_t bitLetters = 31;

  static void run(const PatternAutomaton& automaton, const unsigned char* letters, std::size_t n,
                  const unsigned char* isLetter, Minimums minimums, unsigned char* flags, bool& walked) {
    if (n > bitLetters) {
      for (std::size_t i = 0; i < n; ++i) {
        if (isLetter[letters[i]] == 0) return;
      }
      TextWalk<Entry, StrideShift, Direct, LetterRule::table, false>(automaton, isLetter, '+', minimums.left,
                                                                     minimums.right)
          .wordBreaks(letters, n, flags);
      walked = true;
      return;
    }
    const WindowWalker<Entry, StrideShift, Direct> walker(automaton);
    const unsigned char* slotOf = automaton.slotOf;
    std::uint32_t state = automaton.framedEntry;
    __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(automaton.framedWindow));
    unsigned char letterBytes = 1;
    std::uint64_t breaks = 0;
    const std::size_t quiet = n < windowGaps ? n : windowGaps;  // letters read before a gap leaves
    if (automaton.lettersAreSymbols) {
      // A byte that is no letter may be no symbol: it steps as symbol 0,
      // and the word is not walked at all.
      for (std::size_t i = 0; i < quiet; ++i) {
        const unsigned char letter = isLetter[letters[i]];
        letterBytes &= letter;
        walker.stepOnSymbol(state, window, slotOf[letters[i]] & static_cast<unsigned char>(-letter));
      }
      for (std::size_t i = quiet; i < n; ++i) {
        breaks |= static_cast<std::uint64_t>(_mm_cvtsi128_si32(window) & 1) << (i + 1 - windowGaps);
        const unsigned char letter = isLetter[letters[i]];
        letterBytes &= letter;
        walker.stepOnSymbol(state, window, slotOf[letters[i]] & static_cast<unsigned char>(-letter));
      }
    } else {
      for (std::size_t i = 0; i < quiet; ++i) {
        letterBytes &= isLetter[letters[i]];
        walker.step(state, window, slotOf[letters[i]]);
      }
      for (std::size_t i = quiet; i < n; ++i) {
        breaks |= static_cast<std::uint64_t>(_mm_cvtsi128_si32(window) & 1) << (i + 1 - windowGaps);
        letterBytes &= isLetter[letters[i]];
        walker.step(state, window, slotOf[letters[i]]);
      }
    }
    walked = letterBytes != 0;
    if (!walked) return;
    if (n + 1 > windowGaps) {
      breaks |= static_cast<std::uint64_t>(_mm_cvtsi128_si32(window) & 1) << (n + 1 - windowGaps);
    }
    walker.step(state, window, slotOf[static_cast<unsigned char>('.')]);
    const std::uint64_t odd = oddLanes(window);
    breaks |= n <= frameLane ? odd >> (frameLane - n) : odd << (n - frameLane);
    const BreakSpan span = breakSpan(n, minimums.left, minimums.right);
    const std::uint64_t allowed =
        span.from < span.to ? ((std::uint64_t{1} << span.to) - 1) & ~((std::uint64_t{1} << span.from) - 1) : 0;
    writeFlags(flags, static_cast<std::uint32_t>(breaks & allowed), n);
  }
};

template <typename Entry, std::uint32_t StrideShift, RowForm Direct>
struct WordBreaksOf {
  static void run(const PatternAutomaton& automaton, const unsigned char* word, std::size_t n, Minimums minimums,
                  unsigned char* flags) {
    // Any byte may come: each step tests its symbol.
    TextWalk<Entry, StrideShift, Direct, LetterRule::table, false>(automaton, nullptr, '+', minimums.left,
                                                                   minimums.right)
        .wordBreaks(word, n, flags);
  }
};
#endif

}  // namespace

AutomatonBuild buildAutomaton(const PatternTrie& trie, std::uint32_t designSymbols, RowEntries entries) {
  // A trie with letters of its own takes them all, past the design's.
  const bool ownLetters = trie.letters.symbolCount > static_cast<std::uint32_t>(alphabetSize);
  const std::uint32_t symbolCount =
      ownLetters && designSymbols == alphabetSize ? trie.letters.symbolCount : designSymbols;
  if (designSymbols > alphabetSize || (ownLetters && designSymbols < alphabetSize) ||
      symbolCount > largestSymbolCount || symbolCount > trie.slotCount || trie.nodeCount == 0) {
    return {nullptr, AutomatonOutcome::notHeld};
  }
  auto* automaton = static_cast<PatternAutomaton*>(checkedAlloc(sizeof(PatternAutomaton)));
  if (automaton == nullptr) {
    report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, AutomatonOutcome::outOfMemory};
  }
  *automaton = {};
  automaton->symbolCount = symbolCount;
  takeSlots(*automaton, trie.letters);
#if defined(__SSE2__)
  automaton->windowed = true;
#endif
  // Room for the transitions and the list number.
  std::uint32_t strideShift = 1;
  while ((1u << strideShift) < symbolCount + 1) ++strideShift;
  automaton->strideShift = strideShift;
  automaton->width = trie.nodeCount <= 0xFFFFu ? NodeWidth::narrow : NodeWidth::wide;
  const std::size_t entryBytes = automaton->width == NodeWidth::narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
  AutomatonOutcome outcome = AutomatonOutcome::outOfMemory;
  auto* queue = static_cast<QueuedState*>(checkedAlloc(sizeof(QueuedState) * trie.nodeCount));
  if (queue != nullptr && takeTables(*automaton, trie.nodeCount, entryBytes, entries) && copyRootRecord(*automaton, trie)) {
    outcome = fillAllRows(*automaton, trie, queue);
    if (outcome == AutomatonOutcome::notHeld && automaton->windowed) {
      // A priority past the windows: once more with lists.
      automaton->windowed = false;
      automaton->listCount = 0;
      outcome = fillAllRows(*automaton, trie, queue);
    }
  }
  releaseBlock(queue);
  if (outcome != AutomatonOutcome::built) {
    freeAutomaton(automaton);
    if (outcome == AutomatonOutcome::outOfMemory) report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, outcome};
  }
#if defined(__SSE2__)
  copyWindowsIntoRows(*automaton);
  if (!gatherWindows(*automaton)) {
    freeAutomaton(automaton);
    report(trie.sink, Diagnostic::outOfMemory);
    return {nullptr, AutomatonOutcome::outOfMemory};
  }
  noteFramedState(*automaton);
#endif
  return {automaton, outcome};
}

AutomatonBuild buildAutomatonOverTrie(PatternTrie& trie) {
#if defined(__SSE2__)
  if (trie.nodeCount == 0 || trie.letters.symbolCount > trie.slotCount) return {nullptr, AutomatonOutcome::notHeld};
  return withNodeType(trie, [&](auto type) {
    using Node = typename decltype(type)::type;
    return buildOverTrie<Node, std::remove_cvref_t<decltype(Node::record)>>(trie);
  });
#else
  (void)trie;
  return {nullptr, AutomatonOutcome::notHeld};
#endif
}

bool automatonPaysFor(const PatternTrie& trie, std::uint64_t textBytes) {
  const std::uint64_t nodes = trie.nodeCount > automatonTextNodes ? trie.nodeCount : automatonTextNodes;
  return textBytes >= automatonTextBytes * nodes / automatonTextNodes;
}

PatternAutomaton* automatonForText(PatternTrie& trie, std::uint64_t textBytes) {
  if (!automatonPaysFor(trie, textBytes)) return nullptr;
  const DiagnosticSink sink = trie.sink;
  trie.sink = silentSink;
  const AutomatonBuild build = buildAutomatonOverTrie(trie);
  trie.sink = sink;
  return build.automaton;
}

void freeAutomaton(PatternAutomaton* automaton) {
  if (automaton == nullptr) return;
  if (automaton->rowChunks != nullptr && !automaton->rowsBorrowed) {
    for (std::uint32_t k = 0; k < automaton->rowChunkCount; ++k) releaseBlock(rowBlocks(*automaton)[k]);
    releaseBlock(automaton->rowChunks);
  }
  if (automaton->listChunks != nullptr) {
    for (std::uint32_t k = 0; k < automaton->listChunkCount; ++k) releaseBlock(automaton->listChunks[k]);
    releaseBlock(automaton->listChunks);
  }
  if (automaton->windowChunks != nullptr) {
    for (std::uint32_t k = 0; k < automaton->listChunkCount; ++k) releaseBlock(automaton->windowChunks[k]);
    releaseBlock(automaton->windowChunks);
  }
  for (std::uint32_t k = 0; k < automaton->priorityChunkCount; ++k) releaseBlock(automaton->priorityChunks[k]);
  releaseBlock(automaton->priorityChunks);
  releaseBlock(const_cast<unsigned char*>(automaton->windowBase));
  releaseBlock(automaton);
}

void automatonMatch(const PatternAutomaton& automaton, const unsigned char* slots, std::size_t length,
                    std::int32_t* gapPriorities) {
#if defined(__SSE2__)
  if (automaton.windowed) {
    dispatchWindows<MatchWalk>(automaton, slots, length, gapPriorities);
  } else
#endif
  if (automaton.width == NodeWidth::narrow) {
    walkStates<std::uint16_t>(automaton, slots, length, gapPriorities);
  } else {
    walkStates<std::uint32_t>(automaton, slots, length, gapPriorities);
  }
  if (automaton.rootCount != 0) {
    for (std::size_t start = 0; start < length; ++start) {
      for (std::uint32_t k = 0; k < automaton.rootCount; ++k) {
        std::int32_t& gap = gapPriorities[start + automaton.rootPriorities[k].back];
        const std::int32_t value = automaton.rootPriorities[k].value;
        gap = value > gap ? value : gap;
      }
    }
  }
}

bool automatonWalksText(const PatternAutomaton& automaton) {
#if defined(__SSE2__)
  return automaton.windowed && automaton.rootCount == 0;
#else
  (void)automaton;
  return false;
#endif
}

void hyphenateTextWithAutomaton(OutputText& output, const PatternAutomaton& automaton, const char* text,
                                std::size_t length, const unsigned char* isLetter, std::size_t longestWord,
                                const WordStyle& style) {
  const char hyphen = style.hyphen;
  const std::int32_t leftMin = style.minimums.left;
  const std::int32_t rightMin = style.minimums.right;
#if defined(__SSE2__)
  if (automatonWalksText(automaton)) {
    dispatchWindows<TextWalkOf>(automaton, output, reinterpret_cast<const unsigned char*>(text), length, isLetter,
                                longestWord, hyphen, leftMin, rightMin);
  }
#else
  (void)output, (void)automaton, (void)text, (void)length, (void)isLetter, (void)longestWord, (void)hyphen,
      (void)leftMin, (void)rightMin;
#endif
}

BreakOutcome findBreaksWithAutomaton(const PatternAutomaton& automaton, const unsigned char* framedWord,
                                     std::size_t length, Minimums minimums, unsigned char* breaks) {
  if (length < 2) return BreakOutcome::found;
#if defined(__SSE2__)
  if (automatonWalksText(automaton)) {
    dispatchWindows<WordBreaksOf>(automaton, framedWord + 1, length - 2, minimums, breaks);
    return BreakOutcome::found;
  }
#endif
  (void)automaton, (void)framedWord, (void)minimums, (void)breaks;
  return BreakOutcome::outOfMemory;
}

bool findWordBreaksWithAutomaton(const PatternAutomaton& automaton, const unsigned char* letters, std::size_t n,
                                 const unsigned char* isLetter, Minimums minimums, unsigned char* flags) {
  bool walked = false;
#if defined(__SSE2__)
  if (n != 0 && automaton.windowed && automaton.rootCount == 0) {
    dispatchWindows<LetterWordBreaksOf>(automaton, letters, n, isLetter, minimums, flags, walked);
  }
#else
  (void)automaton, (void)letters, (void)n, (void)isLetter, (void)minimums, (void)flags;
#endif
  return walked;
}

std::size_t automatonBytes(const PatternAutomaton& automaton) {
  const std::size_t rowBytes = (automaton.width == NodeWidth::narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t))
                               << automaton.strideShift;
  const std::size_t chunkBytes = automaton.rowsBorrowed ? 0 : rowBytes << automaton.rowShift;
  std::size_t lists = 0;
  for (std::uint32_t k = 0; k < automaton.listChunkCount; ++k) {
    if (automaton.listChunks[k] != nullptr) lists += sizeof(MatchList) * listsPerChunk;
    if (automaton.windowChunks[k] != nullptr) lists += windowGaps * listsPerChunk;
  }
  const std::size_t perRowChunk =
      automaton.rowsBorrowed ? 0 : chunkBytes + rowChunkAlignment(rowBytes) + 2 * sizeof(void*);
  return sizeof(PatternAutomaton) + automaton.rowChunkCount * perRowChunk + lists +
         automaton.listChunkCount * (sizeof(MatchList*) + sizeof(unsigned char*)) +
         automaton.priorityChunkCount * sizeof(EndPriority) * prioritiesPerChunk +
         automaton.priorityChunkCapacity * sizeof(unsigned char*) +
         (automaton.windowBase != nullptr ? windowGaps * (std::size_t{automaton.listCount} + 1) : 0);
}

}  // namespace syllabix
