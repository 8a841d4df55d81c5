// The peer of the tool as a whole process: libhyphen loads the dictionary,
// hyphenates standard input (Latin-1) word by word as our call does, writes
// the text with '+' at every break to standard output, and frees it all.
// tools/run_call_benchmark.sh times it beside `syllabix -e latin-1`.
//
//   libhyphen_process DICTIONARY < text > hyphenated
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "bench/libhyphen_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: libhyphen_process DICTIONARY < text\n");
    return 2;
  }
  HyphenDict* dict = hnj_hyphen_load(argv[1]);
  if (dict == nullptr) {
    std::fprintf(stderr, "libhyphen_process: cannot load %s\n", argv[1]);
    return 1;
  }
  std::string text;
  char piece[65536];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, stdin)) > 0;) text.append(piece, got);
  auto* output = static_cast<char*>(std::malloc(2 * text.size() + 1));
  auto* word = static_cast<char*>(std::malloc(text.size() + 1));
  auto* hyphens = static_cast<char*>(std::malloc(text.size() + 5));
  int status = 1;
  if (output != nullptr && word != nullptr && hyphens != nullptr) {
    const std::size_t length = syllabix::bench::hyphenateWithLibhyphen(dict, text, output, word, hyphens);
    status = std::fwrite(output, 1, length, stdout) == length && std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::free(hyphens);
  std::free(word);
  std::free(output);
  hnj_hyphen_free(dict);
  return status;
}
