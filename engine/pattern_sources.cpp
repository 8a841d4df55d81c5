#include "engine/pattern_sources.h"

#include <cstdint>
#include <cstring>

#include "engine/builtin_patterns.h"
#include "engine/module_state.h"
#include "engine/report_message.h"

namespace syllabix {
namespace {

constexpr int endOfText = 0x1A;  // Ctrl-Z

int readByte(std::FILE* file) {
#if defined(_WIN32)
  return _getc_nolock(file);
#else
  return getc_unlocked(file);
#endif
}

// One character as a text-mode stream gives it: CR LF becomes LF, and
// Ctrl-Z is an end that stays an end on every later read.
int readTextChar(std::FILE* file) {
  int c = readByte(file);
  if (c == endOfText) {
    std::ungetc(c, file);
    return EOF;
  }
  if (c == '\r') {
    int next = readByte(file);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file);
  }
  return c;
}

void countPattern() {
  patternOrdinal = static_cast<std::int32_t>(static_cast<std::uint32_t>(patternOrdinal) + 1u);
}

}  // namespace

std::size_t readPatternLine(std::FILE* file, char (&line)[patternLineCapacity]) {
  std::size_t count = 0;
  while (count < longestPatternRead) {
    int c = readTextChar(file);
    if (c == EOF) break;
    line[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[count] = '\0';
  return count;
}

PatternRecord* nextBuiltinPattern(PatternTrie& trie) {
  for (;;) {
    const char* entry = builtinPatterns[patternOrdinal];
    if (entry == nullptr) return nullptr;
    char cut[patternLineCapacity];
    std::size_t length = std::strlen(entry);
    if (length >= longestPatternRead) {
      reportMessage("WARNING: pattern longer then chars found");
      std::memcpy(cut, entry, longestPatternRead);
      cut[longestPatternRead] = '\0';
      entry = cut;
      length = longestPatternRead;
    }
    countPattern();
    // A pattern whose storage cannot be had is skipped.
    if (PatternRecord* record = parsePattern(trie, entry, length)) return record;
  }
}

PatternRecord* nextFilePattern(PatternTrie& trie) {
  for (;;) {
    char line[patternLineCapacity];
    if (readPatternLine(patternFile, line) == 0) return nullptr;
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
      line[--length] = '\0';
    } else if (showDiagnostics) {
      reportMessage("WARNING: pattern may be truncated");
    }
    countPattern();
    // A pattern whose storage cannot be had is skipped.
    if (PatternRecord* record = parsePattern(trie, line, length)) return record;
  }
}

}  // namespace syllabix
