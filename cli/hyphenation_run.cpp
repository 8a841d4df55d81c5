#include "cli/hyphenation_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/alphabet.h"
#include "engine/module_heap.h"
#include "engine/module_state.h"
#include "engine/pattern_sources.h"
#include "engine/report_message.h"

namespace syllabix::cli {
namespace {

// As hyphenateText opens it: for reading, and a directory is no pattern file.
std::FILE* openPatternFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  struct stat status;
  if (file != nullptr && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
    std::fclose(file);
    file = nullptr;
  }
  return file;
}

}  // namespace

HyphenationRun::~HyphenationRun() {
  releaseBlock(frame_);
  freeTrie(trie_);
}

RunStart HyphenationRun::start(const std::string& patternPath) {
  if (longestWord_ > std::numeric_limits<std::size_t>::max() - 3) {
    reportMessage("Error: out of memory");
    return RunStart::outOfMemory;
  }
  frame_ = static_cast<char*>(checkedAlloc(longestWord_ + 3));
  if (frame_ == nullptr) return RunStart::outOfMemory;

  buildSymbolIndex();
  patternOrdinal = 0;
  PatternSource source = nextBuiltinPattern;
  if (!patternPath.empty()) {
    patternFile = openPatternFile(patternPath);
    if (patternFile == nullptr) {
      reportMessage(("Error: can't open pattern file: " + patternPath).c_str());
      return RunStart::patternFileUnreadable;
    }
    source = nextFilePattern;
  }
  trie_ = buildTrie(source);
  if (patternFile != nullptr) std::fclose(patternFile);
  patternFile = nullptr;
  return trie_ != nullptr ? RunStart::ready : RunStart::outOfMemory;
}

void HyphenationRun::hyphenate(const unsigned char* text, std::size_t length, OutputText& output) const {
  std::size_t p = 0;
  while (p < length) {
    if (!isWordChar(text[p])) {
      output.bytes[output.length++] = static_cast<char>(text[p++]);
      continue;
    }
    std::size_t wordLength = 1;
    while (p + wordLength < length && isWordChar(text[p + wordLength])) ++wordLength;
    if (wordLength > longestWord_) {
      std::memcpy(output.bytes + output.length, text + p, wordLength);
      output.length += wordLength;
    } else {
      frame_[0] = '.';
      std::memcpy(frame_ + 1, text + p, wordLength);
      frame_[wordLength + 1] = '.';
      frame_[wordLength + 2] = '\0';
      output.bytes[output.length] = '\0';
      hyphenateWord(output, *trie_, frame_);
    }
    p += wordLength;
  }
  output.bytes[output.length] = '\0';
}

}  // namespace syllabix::cli
