// Fuzz target: a text and its settings through hyphenateText with the
// built-in set.
//
// Input: byte 0 the hyphen character (0 is no hyphen character: the input is
// ignored), bytes 1-4 leftMin and 5-8 rightMin (little-endian, any 32-bit
// value), the rest the text up to its first zero byte.
//
// The check is exact, by position, whatever the hyphen character is (a
// letter, a byte of the text): output and text are walked together. A
// separator must come back as itself; a word's letters must come back in
// order and case, each preceded by the hyphen character exactly where the
// reference hyphenation (reference_model.h) puts a break. So deleting the
// inserted hyphen characters gives the text back, and no break stands
// before a word's first letter while leftMin is at least 1, nor after its
// last letter.
//
// For one input in four a second run refuses one heap request: the answer
// is the text with some breaks, or textOutOfMemory; every block comes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_model.h"
#include "scripting/module_state.h"
#include "scripting/text_hyphenation.h"

namespace syllabix::fuzzing {
namespace {

struct TextCase {
  char hyphenChar;
  std::int32_t leftMin;
  std::int32_t rightMin;
  std::string text;  // no zero byte
};

std::int32_t littleEndian32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return static_cast<std::int32_t>(value);
}

std::string where(const TextCase& c, std::size_t textPosition) {
  return "text position " + std::to_string(textPosition) + ", hyphen \"" + shown(std::string(1, c.hyphenChar)) +
         "\", leftMin " + std::to_string(c.leftMin) + ", rightMin " + std::to_string(c.rightMin);
}

// Walks text and output together; the breaks come from the reference.
void requireExactOutput(const TextCase& c, const std::string& output) {
  const std::string& text = c.text;
  std::size_t out = 0;
  auto requireNext = [&](char expected, const char* what, std::size_t textPosition) {
    if (out >= output.size() || output[out] != expected) fuzzFailure(what, where(c, textPosition));
    ++out;
  };
  std::size_t p = 0;
  while (p < text.size()) {
    if (!isReferenceLetter(static_cast<unsigned char>(text[p]))) {
      requireNext(text[p], "separator not given back", p);
      ++p;
      continue;
    }
    std::size_t end = p;
    while (end < text.size() && isReferenceLetter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string word = text.substr(p, end - p);
    const std::vector<bool> breaks = builtinReference().breaks(word, c.leftMin, c.rightMin);
    if (c.leftMin >= 1) require(!breaks[0], "reference breaks before a first letter");
    for (std::size_t t = 0; t < word.size(); ++t) {
      if (breaks[t]) {
        requireNext(c.hyphenChar, "break missing", p + t);
      } else if (out < output.size() && output[out] == c.hyphenChar && word[t] != c.hyphenChar) {
        fuzzFailure(t == 0 && c.leftMin >= 1 ? "break before a word's first letter while leftMin >= 1"
                                             : "break the patterns do not allow",
                    where(c, p + t));
      }
      requireNext(word[t], "letter not given back", p + t);
    }
    p = end;
  }
  if (out != output.size()) fuzzFailure("output longer than the text and its breaks", where(c, p));
}

// With storage running out the breaks are unknown; with a hyphen character
// that is no letter and not in the text they still show, and deleting them
// must give the text back.
void requireTextKept(const TextCase& c, const std::string& output) {
  require(output.size() >= c.text.size() && output.size() <= 2 * c.text.size(), "output length out of bounds");
  if (isReferenceLetter(static_cast<unsigned char>(c.hyphenChar)) || c.text.find(c.hyphenChar) != std::string::npos) {
    return;
  }
  std::string kept;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != c.hyphenChar) {
      kept += output[i];
      continue;
    }
    bool beforeLetter = i + 1 < output.size() && isReferenceLetter(static_cast<unsigned char>(output[i + 1]));
    bool firstLetter = kept.empty() || !isReferenceLetter(static_cast<unsigned char>(kept.back()));
    require(beforeLetter, "hyphen character not before a letter");
    require(!(firstLetter && c.leftMin >= 1), "break before a word's first letter while leftMin >= 1");
  }
  require(kept == c.text, "deleting the hyphen characters does not give the text back");
}

// Runs hyphenateText once and checks its answer. Gives the heap requests made.
std::uint64_t hyphenateAndCheck(const TextCase& c, bool storageToSpare) {
  HeapBalance balance;
  const DescriptorBalance descriptors;
  MessageLog messages;
  hyphenationSettings = {c.hyphenChar, {}, c.leftMin, c.rightMin};
  TextHyphenation result = hyphenateText(c.text.c_str());
  if (c.text.empty()) {
    require(result.resultCode == resultEmptyText && result.text == nullptr, "empty text not answered with code 1");
    require(messages.count(messageTextIsEmpty) == 1, "empty text without its message");
  } else if (result.resultCode == textOutOfMemory) {
    require(!storageToSpare, "out of memory with storage to spare");
    require(result.text == nullptr, "a text with textOutOfMemory");
  } else {
    require(result.resultCode == 0 && result.text != nullptr, "no text for a text");
    require(std::strlen(result.text) == result.length, "length differs from the text's");
    const std::string output(result.text, result.length);
    if (storageToSpare) {
      requireExactOutput(c, output);
    } else {
      requireTextKept(c, output);
    }
  }
  releaseBlock(result.text);
  require(hyphenationSettings.hyphenChar == c.hyphenChar && hyphenationSettings.leftMin == c.leftMin &&
              hyphenationSettings.rightMin == c.rightMin && hyphenationSettings.patternFilePath[0] == '\0',
          "settings changed");
  require(descriptors.balanced(), "pattern file left open");
  balance.requireBalanced();
  return balance.requests();
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  if (size < 9 || data[0] == 0) return 0;
  failHeapRequest(0);
  showDiagnostics = 1;
  const char* text = reinterpret_cast<const char*>(data + 9);
  const TextCase c{static_cast<char>(data[0]), littleEndian32(data + 1), littleEndian32(data + 5),
                   std::string(text, std::find(text, text + (size - 9), '\0'))};
  const std::uint64_t requests = hyphenateAndCheck(c, true);
  // Each run builds the whole built-in trie, so only one input in four
  // takes the second run.
  const std::uint64_t hash = inputHash(data, size);
  if (requests > 0 && hash % 4 == 0) {
    refuseOneRequest(hash / 4, requests);
    hyphenateAndCheck(c, false);
    failHeapRequest(0);
  }
  return 0;
}
