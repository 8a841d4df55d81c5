#include "scripting/text_hyphenation.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace syllabix {
namespace {

TextHyphenation answer(std::int32_t resultCode) { return {resultCode, nullptr, 0}; }

TextHyphenation outOfMemory() {
  reportMessage(messageOutOfMemory);
  return answer(textOutOfMemory);
}

}  // namespace

void hyphenateWords(OutputText& output, const PatternTrie& trie, const char* text, std::size_t length,
                    char* frame, std::size_t longestWord, const WordStyle& style, const DiagnosticSink& sink,
                    const PatternAutomaton* automaton) {
  const unsigned char* wordLetter = trie.letters.isLetter;
  if (automaton != nullptr) {
    hyphenateTextWithAutomaton(output, *automaton, text, length, wordLetter, longestWord, style);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The output's bytes and length live in locals between words: a store
  // through a char pointer could change either.
  char* const out = output.bytes;
  std::size_t written = output.length;
  std::size_t p = 0;
  while (p < length) {
    while (p < length && wordLetter[bytes[p]] == 0) out[written++] = text[p++];
    if (p == length) break;

    // The word goes into its frame as it is read, as far as the frame holds.
    const std::size_t wordStart = p;
    std::size_t wordLength = 0;
    while (p < length && wordLetter[bytes[p]] != 0) {
      if (wordLength < longestWord) frame[wordLength + 1] = text[p];
      ++wordLength;
      ++p;
    }
    if (wordLength > longestWord) {
      std::memcpy(out + written, text + wordStart, wordLength);
      written += wordLength;
    } else {
      frame[0] = '.';
      frame[wordLength + 1] = '.';
      frame[wordLength + 2] = '\0';
      out[written] = '\0';
      output.length = written;
      hyphenateWord(output, trie, frame, style, sink);
      written = output.length;
    }
  }
  out[written] = '\0';
  output.length = written;
}

TextHyphenation hyphenateText(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length == 0) {
    if (showDiagnostics) reportMessage(messageTextIsEmpty);
    return answer(resultEmptyText);
  }

  // The output is at most 2 x length characters and its zero.
  if (length > (std::numeric_limits<std::size_t>::max() - 3) / 2) return outOfMemory();
  OutputText output{static_cast<char*>(checkedAlloc(2 * length + 1)), 0};
  if (output.bytes == nullptr) return answer(textOutOfMemory);
  output.bytes[0] = '\0';

  const DiagnosticSink sink = moduleSink();
  const TrieBuild built = buildCallTrie(hyphenationSettings.patternFilePath, sink);
  if (built.outcome == TrieOutcome::fileUnreadable) {
    if (showDiagnostics) reportMessage(messageCantOpenPatternFile);
    releaseBlock(output.bytes);
    return answer(resultPatternFileUnreadable);
  }
  PatternTrie* trie = built.trie;
  if (trie == nullptr) {
    releaseBlock(output.bytes);
    return answer(textOutOfMemory);
  }
  // A long text is walked with the automaton over the trie; the trie walk
  // needs a frame for a word of up to the whole text: length + 3 bytes.
  PatternAutomaton* automaton = automatonForText(*trie, length);
  char* frame = nullptr;
  if (automaton == nullptr) {
    frame = static_cast<char*>(checkedAlloc(length + 3));
    if (frame == nullptr) {
      freeTrie(trie);
      releaseBlock(output.bytes);
      return answer(textOutOfMemory);
    }
  }

  hyphenateWords(output, *trie, text, length, frame, length, wordStyleOf(hyphenationSettings), sink, automaton);

  releaseBlock(frame);
  freeAutomaton(automaton);
  freeTrie(trie);
  return {0, output.bytes, output.length};
}

}  // namespace syllabix
