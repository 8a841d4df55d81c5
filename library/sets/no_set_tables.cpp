// The TeX sets' tables in the WebAssembly build, each empty: the web
// package loads those sets from their own files, one fetched when a page
// needs it, so the module carries none of them. syllabix_open_named gives
// SYLLABIX_EMPTY_SET for them there; "builtin" is the engine's and stays.
#include "library/sets/named_sets.h"

namespace syllabix::library {

const char* const de1901Patterns[] = {nullptr};
const char* const de1996Patterns[] = {nullptr};
const char* const deCh1901Patterns[] = {nullptr};

}  // namespace syllabix::library
