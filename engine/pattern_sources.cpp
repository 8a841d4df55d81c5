#include "engine/pattern_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/alphabet.h"
#include "engine/builtin_patterns.h"
#include "engine/messages.h"
#include "engine/module_state.h"
#include "engine/report_message.h"

namespace syllabix {
namespace {

void countPattern() {
  patternOrdinal = static_cast<std::int32_t>(static_cast<std::uint32_t>(patternOrdinal) + 1u);
}

// The bits of PatternTrie::warningsShown.
constexpr unsigned truncationWarning = 1u;
constexpr unsigned longEntryWarning = 2u;

// Shows text unless this build has shown it: a file saved in another
// encoding would otherwise give one warning per line.
void warnOnce(PatternTrie& trie, unsigned warning, const char* text) {
  if ((trie.warningsShown & warning) != 0) return;
  trie.warningsShown |= warning;
  reportMessage(text);
}

void closePatternFile() {
  if (patternFile != nullptr) std::fclose(patternFile);
  patternFile = nullptr;
}

}  // namespace

PatternRecord* nextBuiltinPattern(PatternTrie& trie) {
  const char* entry = builtinPatternTable[patternOrdinal];
  if (entry == nullptr) return nullptr;
  char cut[patternLineCapacity];
  std::size_t length = std::strlen(entry);
  if (length >= longestPatternRead) {
    warnOnce(trie, longEntryWarning, messageBuiltinPatternTooLong);
    std::memcpy(cut, entry, longestPatternRead);
    cut[longestPatternRead] = '\0';
    entry = cut;
    length = longestPatternRead;
  }
  countPattern();
  return parsePattern(trie, entry, length);
}

PatternRecord* nextFilePattern(PatternTrie& trie) {
  char line[patternLineCapacity];
  const PatternLine read = readPatternLine(patternFile, line);
  if (read.end == LineEnd::readError) {
    trie.readFailed = 1;
    return nullptr;
  }
  if (read.readLength == 0) return nullptr;
  if (mayBeTruncated(read) && showDiagnostics) warnOnce(trie, truncationWarning, messagePatternMayBeTruncated);
  line[read.length] = '\0';
  countPattern();
  return parsePattern(trie, line, read.length);
}

namespace {

// One node per character of the built-in set at most, plus the root: the
// set fits 16-bit node numbers (pattern_trie_test checks the bound).
constexpr std::uint32_t builtinNodeBound = 30489;
static_assert(builtinNodeBound <= largestNodeNumber<NarrowNode>, "the built-in trie is narrow");

// The width for the table in use: the plug-in's set is narrow; another
// table (the tool's --set) is narrow when its characters bound its nodes
// below 65,536.
NodeWidth widthForTable(const char* const* table) {
  if (table == builtinPatterns) return NodeWidth::narrow;
  std::size_t characters = 1;  // the root
  for (std::size_t slot = 0; table[slot] != nullptr; ++slot) {
    characters += std::strlen(table[slot]);
    if (characters >= largestNodeNumber<NarrowNode>) return NodeWidth::wide;
  }
  return NodeWidth::narrow;
}

// The table in use in one pass per entry; an entry that the pass leaves
// over goes through nextBuiltinPattern and trieInsert.
PatternTrie* buildBuiltinTrie() {
  const char* const* table = builtinPatternTable;
  PatternTrie* trie = newTrie(widthForTable(table));
  if (trie == nullptr) return nullptr;
  for (;;) {
    const std::size_t stop = insertWrittenPatterns(*trie, table, static_cast<std::uint32_t>(patternOrdinal));
    patternOrdinal = static_cast<std::int32_t>(stop);
    if (trie->storageRefused || table[stop] == nullptr) break;
    trieInsert(*trie, nextBuiltinPattern(*trie));
  }
  return trie;
}

// Reads of 16 KiB, on the stack, into which the unbuffered stream reads
// directly: no block of the module heap and no copy through stdio's buffer.
constexpr std::size_t fileBufferBytes = 16 * 1024;

// Narrow when the file's size bounds its symbols below 65,536 nodes. A hint
// only: a file that reports no size or grows while read widens its trie.
NodeWidth widthForFile(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return NodeWidth::wide;
  const long size = std::ftell(file);
  std::rewind(file);
  return size >= 0 && static_cast<unsigned long>(size) < largestNodeNumber<NarrowNode> ? NodeWidth::narrow
                                                                                       : NodeWidth::wide;
}

// patternFile in reads of fileBufferBytes, each pattern line cut by the
// line rule and inserted in one pass where it can be, else parsed.
PatternTrie* buildFileTrie() {
  std::setvbuf(patternFile, nullptr, _IONBF, 0);
  PatternTrie* trie = newTrie(widthForFile(patternFile));
  if (trie == nullptr) return nullptr;
  unsigned char bytes[fileBufferBytes];
  std::size_t held = 0;
  std::size_t at = 0;
  bool atEnd = false;
  for (;;) {
    std::uint32_t lines = 0;
    at += insertPatternLines(*trie, bytes + at, held - at, atEnd, lines);
    patternOrdinal = static_cast<std::int32_t>(static_cast<std::uint32_t>(patternOrdinal) + lines);
    if (trie->storageRefused) break;
    // A read that insertPatternLines left: more bytes, a warning, or the
    // general way.
    const LineCut cut = cutPatternLine(bytes + at, held - at, atEnd);
    if (cut.needMore) {
      std::memmove(bytes, bytes + at, held - at);
      held -= at;
      at = 0;
      const std::size_t wanted = fileBufferBytes - held;
      const std::size_t got = std::fread(bytes + held, 1, wanted, patternFile);
      held += got;
      if (got < wanted) {
        if (std::ferror(patternFile)) {
          trie->readFailed = 1;
          break;
        }
        atEnd = true;
      }
      continue;
    }
    const PatternLine& read = cut.line;
    if (read.readLength == 0) break;
    if (mayBeTruncated(read) && showDiagnostics) warnOnce(*trie, truncationWarning, messagePatternMayBeTruncated);
    countPattern();
    const char* pattern = reinterpret_cast<const char*>(bytes + at);
    if (!insertWrittenPattern(*trie, pattern, read.length) && !trie->storageRefused) {
      trieInsert(*trie, parsePattern(*trie, pattern, read.length));
    }
    if (trie->storageRefused || read.end == LineEnd::ctrlZ) break;
    at += cut.consumed;
  }
  return trie;
}

}  // namespace

CallTrie buildCallTrie(const char* patternFilePath) {
  buildSymbolIndex();
  patternOrdinal = 0;
  bool fromFile = false;
  if (patternFilePath != nullptr && patternFilePath[0] != '\0') {
    const OpenedFile opened = openRegularFile(patternFilePath);
    if (opened.file == nullptr) return {nullptr, TrieOutcome::fileUnreadable, opened.systemError};
    patternFile = opened.file;
    fromFile = true;
  }
  PatternTrie* trie = fromFile ? buildFileTrie() : buildBuiltinTrie();
  const int readError = patternFile != nullptr && std::ferror(patternFile) ? errno : 0;
  closePatternFile();
  if (trie == nullptr) return {nullptr, TrieOutcome::outOfMemory, 0};
  if (trie->readFailed) {
    freeTrie(trie);
    return {nullptr, TrieOutcome::fileUnreadable, readError != 0 ? readError : EIO};
  }
  if (trie->storageRefused) {
    freeTrie(trie);
    return {nullptr, TrieOutcome::outOfMemory, 0};
  }
  return {trie, TrieOutcome::built, 0};
}

}  // namespace syllabix
