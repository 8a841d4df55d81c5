#include "engine/pattern_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/builtin_patterns.h"

namespace syllabix {
namespace {

void countPattern(std::uint32_t& ordinal) { ++ordinal; }

}  // namespace

PatternRecord* nextTablePattern(PatternTrie& trie, void* context) {
  auto& source = *static_cast<TableSource*>(context);
  const char* entry = source.table[source.ordinal];
  if (entry == nullptr) return nullptr;
  char cut[patternLineCapacity];
  std::size_t length = std::strlen(entry);
  if (length >= longestPatternRead) {
    report(trie.sink, Diagnostic::builtinPatternTooLong);
    std::memcpy(cut, entry, longestPatternRead);
    cut[longestPatternRead] = '\0';
    entry = cut;
    length = longestPatternRead;
  }
  countPattern(source.ordinal);
  return parsePattern(trie, entry, length);
}

PatternRecord* nextFilePattern(PatternTrie& trie, void* context) {
  auto& source = *static_cast<FileSource*>(context);
  char line[patternLineCapacity];
  const PatternLine read = readPatternLine(source.file, line);
  if (read.end == LineEnd::readError) {
    trie.readFailed = 1;
    return nullptr;
  }
  if (read.readLength == 0) return nullptr;
  if (mayBeTruncated(read)) report(trie.sink, Diagnostic::patternMayBeTruncated);
  line[read.length] = '\0';
  countPattern(source.ordinal);
  return parsePattern(trie, line, read.length);
}

namespace {

// One node per character of the built-in set at most, plus the root: the
// set fits 16-bit node numbers (pattern_trie_test checks the bound).
constexpr std::uint32_t builtinNodeBound = 30489;
static_assert(builtinNodeBound <= largestNodeNumber<NarrowNode>, "the built-in trie is narrow");

// The width for a table: the plug-in's set is narrow; another table (a
// named set) is narrow when its characters bound its nodes below 65,536.
NodeWidth widthForTable(const char* const* table) {
  if (table == builtinPatterns) return NodeWidth::narrow;
  std::size_t characters = 1;  // the root
  for (std::size_t slot = 0; table[slot] != nullptr; ++slot) {
    characters += std::strlen(table[slot]);
    if (characters >= largestNodeNumber<NarrowNode>) return NodeWidth::wide;
  }
  return NodeWidth::narrow;
}

// Narrow when a size in bytes bounds the symbols below 65,536 nodes.
NodeWidth widthForSize(std::size_t size) {
  return size < largestNodeNumber<NarrowNode> ? NodeWidth::narrow : NodeWidth::wide;
}

LetterClasses designLetters() {
  LetterClasses letters;
  setDesignLetters(letters);
  return letters;
}

// The outcome of a build that got as far as a trie, or none.
TrieBuild finished(PatternTrie* trie, std::uint32_t patternCount, int readError) {
  if (trie == nullptr) return {nullptr, TrieOutcome::outOfMemory, 0, patternCount};
  if (trie->readFailed) {
    freeTrie(trie);
    return {nullptr, TrieOutcome::fileUnreadable, readError != 0 ? readError : EIO, patternCount};
  }
  if (trie->storageRefused) {
    freeTrie(trie);
    return {nullptr, TrieOutcome::outOfMemory, 0, patternCount};
  }
  return {trie, TrieOutcome::built, 0, patternCount};
}

// Pattern lines in one pass each where the pass takes them, else parsed,
// with the line rule's warnings. The bytes come from more, which appends
// to [bytes + held, bytes + capacity) and tells what it added, or sets
// atEnd; a failed read sets the trie's readFailed. The whole of the bytes
// when more is none.
struct LineFeed {
  unsigned char* bytes;
  std::size_t capacity;
  std::size_t held;
  bool atEnd;
  std::FILE* file;  // none: the bytes are all there are
};

void insertLinesOf(PatternTrie& trie, LineFeed& feed, std::uint32_t& ordinal) {
  unsigned char* const bytes = feed.bytes;
  std::size_t at = 0;
  for (;;) {
    std::uint32_t lines = 0;
    at += insertPatternLines(trie, bytes + at, feed.held - at, feed.atEnd, lines);
    ordinal += lines;
    if (trie.storageRefused) break;
    // A read that insertPatternLines left: more bytes, a warning, or the
    // general way.
    const LineCut cut = cutPatternLine(bytes + at, feed.held - at, feed.atEnd);
    if (cut.needMore) {
      std::memmove(bytes, bytes + at, feed.held - at);
      feed.held -= at;
      at = 0;
      const std::size_t wanted = feed.capacity - feed.held;
      const std::size_t got = std::fread(bytes + feed.held, 1, wanted, feed.file);
      feed.held += got;
      if (got < wanted) {
        if (std::ferror(feed.file)) {
          trie.readFailed = 1;
          break;
        }
        feed.atEnd = true;
      }
      continue;
    }
    const PatternLine& read = cut.line;
    if (read.readLength == 0) break;
    if (mayBeTruncated(read)) report(trie.sink, Diagnostic::patternMayBeTruncated);
    countPattern(ordinal);
    const char* pattern = reinterpret_cast<const char*>(bytes + at);
    if (!insertWrittenPattern(trie, pattern, read.length) && !trie.storageRefused) {
      trieInsert(trie, parsePattern(trie, pattern, read.length));
    }
    if (trie.storageRefused || read.end == LineEnd::ctrlZ) break;
    at += cut.consumed;
  }
}

// Reads of 16 KiB, on the stack, into which the unbuffered stream reads
// directly: no block of the module heap and no copy through stdio's buffer.
constexpr std::size_t fileBufferBytes = 16 * 1024;

// An open file's patterns; the file stays open.
TrieBuild buildOpenFileTrie(std::FILE* file, const DiagnosticSink& sink) {
  std::setvbuf(file, nullptr, _IONBF, 0);
  NodeWidth width = NodeWidth::wide;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    std::rewind(file);
    if (size >= 0) width = widthForSize(static_cast<unsigned long>(size));
  }
  std::uint32_t ordinal = 0;
  PatternTrie* trie = newTrie(width, designLetters(), sink);
  if (trie != nullptr) {
    unsigned char bytes[fileBufferBytes];
    LineFeed feed{bytes, fileBufferBytes, 0, false, file};
    insertLinesOf(*trie, feed, ordinal);
  }
  return finished(trie, ordinal, std::ferror(file) ? errno : 0);
}

// A sink in front of another that counts the long-entry warnings it passes
// on, and passes on none of the first skipped: a build that starts again
// shows each warning once.
struct WarningCount {
  DiagnosticSink outer;
  std::uint32_t passed;
  std::uint32_t skipped;
};

void countWarnings(Diagnostic diagnostic, void* context) {
  auto& count = *static_cast<WarningCount*>(context);
  if (diagnostic == Diagnostic::builtinPatternTooLong) {
    if (count.skipped > 0) {
      --count.skipped;
      return;
    }
    ++count.passed;
  }
  report(count.outer, diagnostic);
}

// The table in one pass per entry; an entry that the pass leaves over goes
// through nextTablePattern and trieInsert.
PatternTrie* tableTrie(const char* const* table, NodeWidth width, bool widthMayGrow, const LetterClasses& letters,
                       const DiagnosticSink& sink, TableSource& source) {
  PatternTrie* trie = newTrie(width, letters, sink);
  if (trie == nullptr) return nullptr;
  trie->widthMayGrow = widthMayGrow ? 1 : 0;
  for (;;) {
    source.ordinal = static_cast<std::uint32_t>(insertWrittenPatterns(*trie, table, source.ordinal));
    if (trie->storageRefused || table[source.ordinal] == nullptr) break;
    trieInsert(*trie, nextTablePattern(*trie, &source));
  }
  trie->widthMayGrow = 0;
  return trie;
}

}  // namespace

TrieBuild buildTableTrie(const char* const* table, Alphabet alphabet, const DiagnosticSink& sink) {
  LetterClasses letters = designLetters();
  if (alphabet == Alphabet::ownLetters) addPatternLetters(letters, table);
  const NodeWidth width = widthForTable(table);
  TableSource source{table, 0};
  if (width == NodeWidth::narrow) {
    PatternTrie* trie = tableTrie(table, width, false, letters, sink, source);
    return finished(trie, source.ordinal, 0);
  }
  // The characters only bound the nodes: a large table is tried narrow
  // first (half the node bytes), and built wide when its nodes do not fit.
  WarningCount count{sink, 0, 0};
  PatternTrie* trie = tableTrie(table, NodeWidth::narrow, true, letters, {countWarnings, &count}, source);
  if (trie != nullptr && trie->nodeNumbersRanOut) {
    freeTrie(trie);
    count = {sink, 0, count.passed};
    source = {table, 0};
    trie = tableTrie(table, NodeWidth::wide, false, letters, {countWarnings, &count}, source);
  }
  if (trie != nullptr) trie->sink = sink;
  return finished(trie, source.ordinal, 0);
}

TrieBuild buildFileTrie(const char* path, const DiagnosticSink& sink) {
  const OpenedFile opened = openRegularFile(path);
  if (opened.file == nullptr) return {nullptr, TrieOutcome::fileUnreadable, opened.systemError, 0};
  const TrieBuild built = buildOpenFileTrie(opened.file, sink);
  std::fclose(opened.file);
  return built;
}

TrieBuild buildMemoryTrie(const unsigned char* bytes, std::size_t length, Alphabet alphabet,
                          const DiagnosticSink& sink) {
  LetterClasses letters = designLetters();
  if (alphabet == Alphabet::ownLetters) addPatternLetters(letters, bytes, length);
  std::uint32_t ordinal = 0;
  PatternTrie* trie = newTrie(widthForSize(length), letters, sink);
  if (trie != nullptr) {
    // The line rule reads a line at a time; the bytes are all at hand, so no
    // read ever needs more.
    LineFeed feed{const_cast<unsigned char*>(bytes), length, length, true, nullptr};
    insertLinesOf(*trie, feed, ordinal);
  }
  return finished(trie, ordinal, 0);
}

TrieBuild buildCallTrie(const char* patternFilePath, const DiagnosticSink& sink) {
  if (patternFilePath == nullptr || patternFilePath[0] == '\0') {
    return buildTableTrie(builtinPatterns, Alphabet::design, sink);
  }
  return buildFileTrie(patternFilePath, sink);
}

}  // namespace syllabix
