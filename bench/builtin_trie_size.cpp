// Prints the storage of the built-in trie on this build: nodes, records and
// their bytes, so that the 32-bit build, which the benchmark does not cover,
// can be measured too.
#include <cstdio>

#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "scripting/report_message.h"

int main() {
  using namespace syllabix;
  PatternTrie* trie = buildCallTrie(nullptr, moduleSink()).trie;
  if (trie == nullptr) {
    std::fprintf(stderr, "builtin_trie_size: cannot build the built-in trie\n");
    return 1;
  }
  std::printf("%zu-bit: nodes %u records %u nodeBytes %zu recordBytes %zu\n", sizeof(void*) * 8, trie->nodeCount,
              trie->recordCount, trie->nodeBytes(), trie->recordBytes());
  freeTrie(trie);
  return 0;
}
