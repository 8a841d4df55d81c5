#include "engine/pattern_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/builtin_patterns.h"

namespace syllabix {
namespace {

void countPattern(std::uint32_t& ordinal) { ++ordinal; }

// Reports a warning unless this build has shown it: a file saved in another
// encoding would otherwise give one warning per line.
void warnOnce(PatternTrie& trie, Diagnostic warning) {
  const unsigned bit = 1u << static_cast<unsigned>(warning);
  if ((trie.warningsShown & bit) != 0) return;
  trie.warningsShown |= bit;
  report(trie.sink, warning);
}

}  // namespace

PatternRecord* nextTablePattern(PatternTrie& trie, void* context) {
  auto& source = *static_cast<TableSource*>(context);
  const char* entry = source.table[source.ordinal];
  if (entry == nullptr) return nullptr;
  char cut[patternLineCapacity];
  std::size_t length = std::strlen(entry);
  if (length >= longestPatternRead) {
    warnOnce(trie, Diagnostic::builtinPatternTooLong);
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
  if (mayBeTruncated(read)) warnOnce(trie, Diagnostic::patternMayBeTruncated);
  line[read.length] = '\0';
  countPattern(source.ordinal);
  return parsePattern(trie, line, read.length);
}

namespace {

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
    if (mayBeTruncated(read)) warnOnce(trie, Diagnostic::patternMayBeTruncated);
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

// Builds narrow where the bound allows, and starts over wide when the narrow
// node numbers run out: a bound known before the build is only a hint, since
// a file may report no size or grow while it is read. Warnings the first
// try showed are not shown again. attempt(TrieStart) builds once.
struct TrieStart {
  NodeWidth width;
  bool mayGrow;           // running out of narrow node numbers ends the try quietly
  unsigned warningsShown;  // by an earlier try
};

template <typename Attempt>
PatternTrie* narrowFirst(NodeWidth width, Attempt attempt) {
  if (width == NodeWidth::wide) return attempt(TrieStart{NodeWidth::wide, false, 0});
  PatternTrie* trie = attempt(TrieStart{NodeWidth::narrow, true, 0});
  if (trie == nullptr || !trie->nodeNumbersRanOut) {
    if (trie != nullptr) trie->widthMayGrow = 0;
    return trie;
  }
  const unsigned shown = trie->warningsShown;
  freeTrie(trie);
  return attempt(TrieStart{NodeWidth::wide, false, shown});
}

PatternTrie* startTrie(const TrieStart& start, const LetterClasses& letters, const DiagnosticSink& sink) {
  PatternTrie* trie = newTrie(start.width, letters, sink);
  if (trie != nullptr) {
    trie->widthMayGrow = start.mayGrow ? 1 : 0;
    trie->warningsShown = start.warningsShown;
  }
  return trie;
}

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
  int readError = 0;
  PatternTrie* trie = narrowFirst(width, [&](const TrieStart& start) {
    ordinal = 0;
    std::rewind(file);
    PatternTrie* made = startTrie(start, designLetters(), sink);
    if (made == nullptr) return made;
    unsigned char bytes[fileBufferBytes];
    LineFeed feed{bytes, fileBufferBytes, 0, false, file};
    insertLinesOf(*made, feed, ordinal);
    readError = std::ferror(file) ? errno : 0;
    return made;
  });
  return finished(trie, ordinal, readError);
}

}  // namespace

TrieBuild buildTableTrie(const char* const* table, Alphabet alphabet, const DiagnosticSink& sink) {
  LetterClasses letters = designLetters();
  if (alphabet == Alphabet::ownLetters) addPatternLetters(letters, table);
  // Every table is tried narrow first: a large one's characters only bound
  // its nodes, and narrow nodes take half the bytes.
  TableSource source{table, 0};
  PatternTrie* trie = narrowFirst(NodeWidth::narrow, [&](const TrieStart& start) {
    source = {table, 0};
    PatternTrie* made = startTrie(start, letters, sink);
    if (made == nullptr) return made;
    for (;;) {
      source.ordinal = static_cast<std::uint32_t>(insertWrittenPatterns(*made, table, source.ordinal));
      if (made->storageRefused || table[source.ordinal] == nullptr) break;
      trieInsert(*made, nextTablePattern(*made, &source));
    }
    return made;
  });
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
  PatternTrie* trie = narrowFirst(widthForSize(length), [&](const TrieStart& start) {
    ordinal = 0;
    PatternTrie* made = startTrie(start, letters, sink);
    if (made == nullptr) return made;
    // The line rule reads a line at a time; the bytes are all at hand, so no
    // read ever needs more.
    LineFeed feed{const_cast<unsigned char*>(bytes), length, length, true, nullptr};
    insertLinesOf(*made, feed, ordinal);
    return made;
  });
  return finished(trie, ordinal, 0);
}

TrieBuild buildCallTrie(const char* patternFilePath, const DiagnosticSink& sink) {
  if (patternFilePath == nullptr || patternFilePath[0] == '\0') {
    return buildTableTrie(builtinPatterns, Alphabet::design, sink);
  }
  return buildFileTrie(patternFilePath, sink);
}

}  // namespace syllabix
