// Fuzz target: arbitrary bytes as a set image, opened by buildImageTrie.
// The first byte chooses how: bit 0 set, the image's length and checksum
// are written into its header first, so that a mutation reaches the checks
// of the structure behind them; else the bytes are taken as they are.
//
// A refused image gives no trie and a problem with words. One that opens
// must keep the trie's invariants (walkTrie), write itself out again as an
// image that opens to the same records, and break words (the letters of
// its patterns, and the input's bytes) as the reference model of those
// records does. A second run refuses one heap request: no trie or a whole
// one, and the heap balanced either way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/set_image.h"
#include "engine/word_hyphenation.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_model.h"
#include "fuzz/trie_invariants.h"
#include "library/sets/set_images.h"

namespace syllabix::fuzzing {
namespace {

// The words to break: the letters of the first patterns, and runs of the
// input's bytes that the reference takes as letters.
std::vector<std::string> wordsOf(const PatternMap& held, const ReferencePatterns& reference,
                                 const std::vector<unsigned char>& bytes) {
  std::vector<std::string> words;
  auto addWord = [&](const std::string& text) {
    std::string word;
    for (unsigned char c : text) {
      if (c != '.' && reference.isWordLetter(c)) word += static_cast<char>(c);
    }
    if (!word.empty() && word.size() < 64) words.push_back(word);
  };
  std::size_t taken = 0;
  for (const auto& entry : held) {
    if (++taken > 24) break;
    addWord(entry.first + entry.first);
  }
  const std::size_t from = bytes.size() > 64 ? bytes.size() - 64 : 0;
  addWord(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end()));
  return words;
}

void checkBreaks(const PatternTrie& trie, const PatternMap& held, const std::vector<unsigned char>& bytes) {
  // The design's trie folds as the plug-in folds; the others as TeX does.
  ReferencePatterns reference(trie.letters.symbolCount != alphabetSize);
  for (const auto& entry : held) reference.add({entry.first, entry.second, true});
  for (const std::string& word : wordsOf(held, reference, bytes)) {
    const std::string framed = "." + word + ".";
    std::vector<unsigned char> flags(framed.size());
    if (findBreaks(trie, reinterpret_cast<const unsigned char*>(framed.data()), framed.size(), {1, 1},
                   flags.data()) != BreakOutcome::found) {
      continue;
    }
    const std::vector<bool> expected = reference.breaks(word, 1, 1);
    for (std::size_t t = 0; t < word.size(); ++t) {
      require((flags[t] != 0) == expected[t], "the image's trie breaks a word as the reference does not");
    }
  }
}

void openAndCheck(const std::vector<unsigned char>& image, bool storageToSpare) {
  HeapBalance balance;
  const ImageBuild built = buildImageTrie(image.data(), image.size(), silentSink);
  if (built.problem != ImageProblem::none || built.build.trie == nullptr) {
    require(built.build.trie == nullptr, "a refused image gave a trie");
    require(built.problem != ImageProblem::none || !storageToSpare, "an image failed with storage to spare");
    require(imageProblemText(built.problem)[0] != '\0', "a problem without words");
    balance.requireBalanced();
    return;
  }
  {
    const OwnedTrie trie(built.build.trie);
    const PatternMap held = walkTrie(*trie);
    require(held.size() == trie->recordCount, "the trie's records are not its patterns");
    if (storageToSpare) {
      const Alphabet alphabet = image[24] == 1 ? Alphabet::ownLetters : Alphabet::design;
      const std::vector<unsigned char> again = library::writeSetImage(*trie, alphabet);
      const ImageBuild reopened = buildImageTrie(again.data(), again.size(), silentSink);
      require(reopened.problem == ImageProblem::none && reopened.build.trie != nullptr,
              "the image written again does not open");
      const OwnedTrie second(reopened.build.trie);
      requireContents(walkTrie(*second), held);
      checkBreaks(*trie, held, image);
    }
  }
  balance.requireBalanced();
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  if (size == 0) return 0;
  std::vector<unsigned char> image(data + 1, data + size);
  if ((data[0] & 1) != 0 && image.size() >= 24) sealImage(image.data(), image.size());
  const std::uint64_t before = moduleHeapStats().requests;
  openAndCheck(image, true);
  refuseOneRequest(inputHash(data, size), moduleHeapStats().requests - before);
  openAndCheck(image, false);
  failHeapRequest(0);
  return 0;
}
