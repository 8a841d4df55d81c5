// Writes the built-in pattern set as a plain pattern list: Latin-1, one
// pattern per line in the set's order, no header. This is the input
// libhyphen's substrings.pl turns into the benchmark's libhyphen dictionary.
//
//   builtin_pattern_list OUTPUT
#include <cstdio>

#include "engine/builtin_patterns.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: builtin_pattern_list OUTPUT\n");
    return 2;
  }
  std::FILE* list = std::fopen(argv[1], "wb");
  if (list == nullptr) {
    std::fprintf(stderr, "builtin_pattern_list: cannot write %s\n", argv[1]);
    return 1;
  }
  for (const char* const* entry = syllabix::builtinPatterns; *entry != nullptr; ++entry) {
    std::fputs(*entry, list);
    std::fputc('\n', list);
  }
  if (std::fclose(list) != 0) {
    std::fprintf(stderr, "builtin_pattern_list: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
