// The named sets' images in the WebAssembly build, each empty: the web
// package fetches each set's image as a file of its own (library/sets/
// images/), when a page needs it, so the module carries none of them.
// syllabix_open_named fails there for every set.
#include "library/sets/named_sets.h"

namespace syllabix::library {

extern const unsigned char builtinImage[1] = {0};
extern const unsigned char de1901Image[1] = {0};
extern const unsigned char de1996Image[1] = {0};
extern const unsigned char deCh1901Image[1] = {0};
extern const std::size_t builtinImageLength = 0;
extern const std::size_t de1901ImageLength = 0;
extern const std::size_t de1996ImageLength = 0;
extern const std::size_t deCh1901ImageLength = 0;

}  // namespace syllabix::library
