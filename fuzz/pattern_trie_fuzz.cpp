// Fuzz target: a pattern text, one pattern per line (split at line feeds,
// each cut at its first zero byte), through parsePattern and trieInsert,
// then a walk of the whole trie.
//
// Every record must be the reference parse of its line; trieInsert must
// take exactly the records whose symbols are all in the alphabet; the trie
// must keep its invariants (trie_invariants.h) and hold, for each letters
// string, the values of the last record inserted with it.
//
// The same input then runs once more with one heap request refused (the
// input's hash picks which): patterns may be skipped, but the trie must stay
// whole, hold exactly the records trieInsert accepted, and give every block
// back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_trie.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_model.h"
#include "fuzz/trie_invariants.h"

namespace syllabix::fuzzing {
namespace {

std::vector<std::string> patternLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

// Inserts every line into a new trie and checks it. With storage to spare
// nothing may fail. Gives the number of heap requests made.
std::uint64_t insertAndCheck(const std::vector<std::string>& lines, bool storageToSpare) {
  HeapBalance balance;
  PatternTrie* trie = newTrie();
  if (trie == nullptr) {
    require(!storageToSpare, "newTrie failed with storage to spare");
    balance.requireBalanced();
    return balance.requests();
  }
  PatternMap expected;
  for (const std::string& line : lines) {
    ReferencePattern reference = referencePattern(line.c_str());
    PatternRecord* record = parsePattern(*trie, line.c_str());
    if (record == nullptr) {
      require(!storageToSpare, "parsePattern failed with storage to spare");
      continue;
    }
    requireRecordMatches(*record, reference);
    int inserted = trieInsert(*trie, record);
    require(inserted == 0 || inserted == 1, "trieInsert answers neither 0 nor 1");
    if (inserted == 1) {
      require(reference.inAlphabet, "trieInsert took a symbol outside the alphabet");
      expected[reference.letters] = reference.values;
    } else {
      require(!reference.inAlphabet || !storageToSpare, "trieInsert refused a pattern in the alphabet");
    }
  }
  requireContents(walkTrie(*trie), expected);
  freeTrie(trie);
  balance.requireBalanced();
  return balance.requests();
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  MessageLog messages;
  failHeapRequest(0);
  buildSymbolIndex();
  const std::vector<std::string> lines = patternLines(data, size);
  const std::uint64_t requests = insertAndCheck(lines, true);
  refuseOneRequest(inputHash(data, size), requests);
  insertAndCheck(lines, false);
  failHeapRequest(0);
  return 0;
}
