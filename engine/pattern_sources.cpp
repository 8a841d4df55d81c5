#include "engine/pattern_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/module_state.h"
#include "engine/report_message.h"

namespace syllabix {
namespace {

void countPattern() {
  patternOrdinal = static_cast<std::int32_t>(static_cast<std::uint32_t>(patternOrdinal) + 1u);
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
    reportMessage(messageBuiltinPatternTooLong);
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
  if (mayBeTruncated(read) && showDiagnostics) reportMessage(messagePatternMayBeTruncated);
  line[read.length] = '\0';
  countPattern();
  return parsePattern(trie, line, read.length);
}

CallTrie buildCallTrie(const char* patternFilePath) {
  buildSymbolIndex();
  patternOrdinal = 0;
  PatternSource source = nextBuiltinPattern;
  if (patternFilePath != nullptr && patternFilePath[0] != '\0') {
    const OpenedFile opened = openRegularFile(patternFilePath);
    if (opened.file == nullptr) return {nullptr, TrieOutcome::fileUnreadable, opened.systemError};
    patternFile = opened.file;
    source = nextFilePattern;
  }
  PatternTrie* trie = buildTrie(source);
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
