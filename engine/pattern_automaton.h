// The pattern trie as an Aho-Corasick automaton: one transition per letter
// of a word, in place of a trie walk from every start.
//
// States are the trie's nodes, numbered breadth first (the root is 0). Each
// state's row holds a transition for every symbol (the trie's child, or the
// failure state's transition where the trie has none) and the number of
// its match list: the nonzero priorities of every pattern that ends there,
// its own and those along its failure links, merged with the highest value
// per gap. A gap is counted back from the gap after the last letter read.
//
// Every alphabet takes the same walk: the design's 31 symbols in rows of 32
// entries, a set with its own letters (up to 63 in a trie, up to
// largestSymbolCount in the rows) in rows of the next power of two.
//
// Limits, settled here:
// - Rows, windows, match lists and priorities live in chunks of at most
//   64 KiB from the module heap. Row entries are 16 bits when the trie has
//   fewer than 65,536 nodes, else 32. Where the row chunks lie within what
//   an entry can span, an entry is its row's distance from the lowest chunk
//   in lines (the row, or 64 bytes when shorter; at most 256 bytes), so
//   that the next row is one shift and one add from the entry. Chunks that
//   lie too far apart (a heap with holes) move into one block, when the
//   rows side by side are within reach; elsewhere
//   an entry is the state's number, and the walk looks up the chunk. Rows
//   with room after their transitions (a set with its own letters: 45
//   entries of 64) hold their state's window there too, so that the walk
//   reads it from the row it has just reached; the other rows of an
//   automaton built apart find their windows in one block besides the
//   chunks. The build's
//   queue is one block of 12 bytes per trie node, given back when the build
//   ends.
// - A merged list holds at most mergedListLimit priorities. Past that a
//   state keeps its own and links to its failure state's list, so storage
//   stays linear in the states and a walk applies no more priorities than
//   the trie walk would.
// - Where every priority is 1 to 255 and lies less than windowGaps gaps back
//   (patterns of up to 15 letters), a state has a window in place of a
//   list: the priorities as bytes, one per gap back. The walk then keeps
//   the last windowGaps gaps in one SSE2 register and raises them all at
//   once, with no branch per match. Other sets, and builds without SSE2,
//   take lists; a build that meets a priority past the windows starts over
//   with lists.
// - What the rows can't hold gives notHeld, and the caller walks the trie:
//   more than largestSymbolCount symbols, more symbols than the trie has
//   slots, or one pattern with more than largestOwnPriorities priorities.
// - When storage is refused the build stops at once and gives back all it
//   took: outOfMemory, and one outOfMemory to the trie's sink.
// The root's record (a pattern of digits alone) matches at every start and
// is applied as the trie walk applies it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/alphabet.h"
#include "engine/pattern_trie.h"
#include "engine/word_hyphenation.h"

namespace syllabix {

inline constexpr std::uint32_t largestSymbolCount = 127;
inline constexpr std::uint32_t mergedListLimit = 32;
inline constexpr std::uint32_t largestOwnPriorities = 4096;
inline constexpr std::uint32_t windowGaps = 16;

// One priority of a match list: gaps[end - back] is raised to value, where
// end is the gap after the letter just read.
struct EndPriority {
  std::uint32_t back;
  std::int32_t value;
};

// Priorities, and the list the walk applies next (0: none).
struct MatchList {
  const EndPriority* priorities;
  std::uint32_t count;
  std::uint32_t next;
};

struct PatternAutomaton {
  std::uint32_t symbolCount;
  // A word's byte, either case -> its symbol, or notASymbol: a byte that is
  // no symbol below symbolCount.
  unsigned char slotOf[256];
  // The lowest row chunk when entries are distances from it, else none; a
  // distance counts lines of 1 << lineShift bytes (64, or the row when less).
  const unsigned char* rowBase;
  std::uint32_t lineShift;
  std::uint32_t rootEntry;     // the root's row as an entry
  std::uint32_t stateCount;
  NodeWidth width;             // 16- or 32-bit row entries
  std::uint32_t strideShift;   // a row is 1 << strideShift entries
  std::uint32_t rowShift;      // rows per chunk, as a power of two
  void** rowChunks;
  std::uint32_t rowChunkCount;
  std::uint32_t listCount;     // lists (or windows) 1 to listCount exist
  MatchList** listChunks;
  unsigned char** windowChunks;  // windowGaps bytes per window, the last for back 0
  const unsigned char* windowBase;  // the same windows in one block (gatherWindows), or none
  std::uint32_t listChunkCount;
  bool windowed;                 // windows in place of lists; their numbers in the rows
  bool windowsInRows;            // each window copied into its row's unused tail as well (distances only)
  bool lettersAreSymbols;        // every letter of the trie's (letters.isLetter) is a symbol below symbolCount
  bool rowsBorrowed;             // the rows are a trie's nodes (buildAutomatonOverTrie)
  unsigned char** priorityChunks;
  std::uint32_t priorityChunkCount;
  std::uint32_t priorityChunkCapacity;
  EndPriority* priorityCursor;
  std::uint32_t prioritiesLeft;  // in the newest priority chunk
  const EndPriority* rootPriorities;  // the root's record, gaps counted from each start
  std::uint32_t rootCount;
  // With windows: the state after a word's opening full stop, as an entry,
  // and its window, so that a word's walk starts from them.
  std::uint32_t framedEntry;
  unsigned char framedWindow[windowGaps];
};

enum class RowEntries { distances, stateNumbers };

enum class AutomatonOutcome { built, notHeld, outOfMemory };

struct AutomatonBuild {
  PatternAutomaton* automaton;  // none unless built
  AutomatonOutcome outcome;
};

// The automaton of a finished trie; the trie stays as it was. Its symbols
// are the design's 0 to designSymbols - 1 (fewer than all 31 only for a
// trie without letters of its own, where the letters past them are outside,
// as for a set whose alphabet ends there) and the trie's own letters after
// them. Entries are distances where the chunks allow, unless stateNumbers is
// asked for (tests of that form).
AutomatonBuild buildAutomaton(const PatternTrie& trie, std::uint32_t designSymbols = alphabetSize,
                              RowEntries entries = RowEntries::distances);

// The same automaton built over the trie's own nodes, which become its rows
// (of 32 or 64 entries, as the nodes are), so that a call holds one set of
// nodes, not two: no more storage than the windows and a queue while it
// builds. Only for windows (SSE2, every
// priority 1 to 255 and less than windowGaps gaps back, no root record);
// any other set gives notHeld. Every request for storage comes before the
// first node changes, so notHeld and outOfMemory leave the trie as it was,
// and the caller may walk it. Once built, the trie is no trie: walk only
// the automaton, and give back the automaton before the trie.
AutomatonBuild buildAutomatonOverTrie(PatternTrie& trie);

// findBreaks with the automaton, for one that walks text: the same flags
// for the same framed word, any bytes in it, with no allocation whatever
// its length.
BreakOutcome findBreaksWithAutomaton(const PatternAutomaton& automaton, const unsigned char* framedWord,
                                     std::size_t length, Minimums minimums, unsigned char* breaks);

// From this many bytes of text on, a call builds the automaton over its
// trie and walks the text with it: below, the build costs more than the
// faster walk saves (bench/automaton_benchmark.cpp, whole calls). The
// build grows with the trie's nodes, and so do the bytes for a trie of more
// than automatonTextNodes (bench/large_set_benchmark.cpp, whole calls).
inline constexpr std::uint64_t automatonTextBytes = 32 * 1024;
inline constexpr std::uint64_t automatonTextNodes = 10000;

// The one choice of every caller that builds a trie for a text of
// textBytes: the automaton over the trie when the text is long enough for
// the trie's nodes and the set has a text walk, else none, and the trie
// walks as it is. A refused request is not reported: the trie, whole, gives
// the same text.
PatternAutomaton* automatonForText(PatternTrie& trie, std::uint64_t textBytes);

// The rule of automatonForText alone: whether a text of textBytes is long
// enough for the trie's nodes that an automaton pays for its build.
bool automatonPaysFor(const PatternTrie& trie, std::uint64_t textBytes);

// Gives back every chunk and the automaton itself; none is fine.
void freeAutomaton(PatternAutomaton* automaton);

// Raises gapPriorities[0, length] as the trie walk does over the same word:
// slots[p] is the symbol of the framed word's byte p, and a slot of
// symbolCount or more is a byte outside the alphabet, which no pattern
// spans. The caller zeroes the priorities.
void automatonMatch(const PatternAutomaton& automaton, const unsigned char* slots, std::size_t length,
                    std::int32_t* gapPriorities);

// True when hyphenateTextWithAutomaton can walk a text with it: windows,
// SSE2, and no root record.
bool automatonWalksText(const PatternAutomaton& automaton);

// hyphenateWords' walk with the automaton, for one that walks text: the
// separators copied one for one, every run of letters (isLetter[byte] != 0)
// of at most longestWord bytes written with the hyphen byte at each break
// that the minimums allow, a longer run copied as it is (isLetter: the
// trie's letters.isLetter). The same bytes as
// hyphenateWord on each framed word. No allocation. output needs room for
// 2 x length more bytes and the zero.
void hyphenateTextWithAutomaton(OutputText& output, const PatternAutomaton& automaton, const char* text,
                                std::size_t length, const unsigned char* isLetter, std::size_t longestWord,
                                const WordStyle& style);

// findBreaksWithAutomaton for a word given as its n letters alone, the
// full stops of its frame implied: the same n + 1 flags. Gives false, with
// the flags untouched, when the automaton has no text walk, n is 0, or a
// byte is no letter (isLetter[byte] == 0: the letters.isLetter of the trie
// it was built from, a table of 0 and 1): the caller walks then. No
// allocation.
bool findWordBreaksWithAutomaton(const PatternAutomaton& automaton, const unsigned char* letters, std::size_t n,
                                 const unsigned char* isLetter, Minimums minimums, unsigned char* flags);

// Bytes of every chunk and table of the automaton.
std::size_t automatonBytes(const PatternAutomaton& automaton);

}  // namespace syllabix
