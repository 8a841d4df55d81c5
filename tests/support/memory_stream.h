// What a filter writes onto a stream, taken in memory: the stream is opened
// for the filter with open_memstream and closed after it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace syllabix::testing {

// A filter's status and the bytes it wrote.
struct Filtered {
  int status;
  std::string output;
};

// Runs filter(out), which answers a status, with out a stream in memory.
template <typename Filter>
Filtered filteredInto(Filter&& filter) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&bytes, &size);
  const int status = filter(out);
  std::fclose(out);
  Filtered result{status, std::string(bytes, size)};
  std::free(bytes);
  return result;
}

}  // namespace syllabix::testing
