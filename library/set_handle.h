// The C API's set handle, which the calls of c_api.cpp and the streaming
// filter (c_api_filter.cpp) both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/pattern_automaton.h"
#include "engine/pattern_trie.h"
#include "library/text/hyphenator.h"
#include "syllabix/syllabix.h"

namespace syllabix::library {

inline constexpr std::size_t messageCapacity = 768;

// The web's module runs in one thread: a handle keeps the message of its
// last failed call itself, and the map of each thread's messages is left
// out (c_api.cpp).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SYLLABIX_ONE_THREAD 1
#endif

// Whether a handle is still open, for the threads that keep a message for
// it (c_api.cpp).
struct HandleLife;

}  // namespace syllabix::library

struct syllabix_set {
  std::uint32_t mark;  // openSetMark while open; closedSetMark once closed, when handles are checked
  syllabix::PatternTrie* trie;  // none when the open failed
  // The trie's automaton, built by the first call that wants it (setAutomaton)
  // and kept for all: a set built once serves many words, and a run that
  // opens a set for one short text never pays for it. None until then, and
  // for good where the set has no text walk or its storage was refused
  // (automatonRefused); the trie walks then, with the same breaks. Both are
  // read and written only through std::atomic_ref.
  syllabix::PatternAutomaton* automaton;
  int automatonRefused;
  std::uint64_t serial;  // tells this handle from any other, also from one later at the same address
  syllabix::library::HandleLife* life;  // closed with the handle, freed by the last thread that kept a message for it
  syllabix_status openStatus;
  int openSystemError;  // errno behind a failed open, or 0
  char openMessage[syllabix::library::messageCapacity];
#if defined(SYLLABIX_ONE_THREAD)
  char callMessage[syllabix::library::messageCapacity];  // the last failed call's, "" before one
#endif
  syllabix_set* nextClosed;  // the closed set kept before this one, when handles are checked
};

namespace syllabix::library {

// Use after close, a double close, a pointer that is no set: the caller's
// bugs, as in zlib and SQLite, and unchecked. Built with
// SYLLABIX_CHECK_HANDLES (cmake -DSYLLABIX_CHECK_HANDLES=ON), a closed set
// keeps its bytes, marked closed, and a later call on it stops the program
// with a message, where it would otherwise read freed memory.
inline constexpr std::uint32_t openSetMark = 0x5359u;
inline constexpr std::uint32_t closedSetMark = 0xC105u;
#if defined(SYLLABIX_CHECK_HANDLES)
inline constexpr bool checkHandles = true;
#else
inline constexpr bool checkHandles = false;
#endif

// With the check, stops the program unless set is NULL or open; what says
// how it was misused ("used after syllabix_close").
inline void checkHandle(const syllabix_set* set, const char* what) noexcept {
  if (!checkHandles || set == nullptr || set->mark == openSetMark) return;
  if (set->mark == closedSetMark) {
    std::fprintf(stderr, "syllabix: a pattern set %s (a bug in the program)\n", what);
  } else {
    std::fprintf(stderr, "syllabix: a pointer that is no pattern set was used (a bug in the program)\n");
  }
  std::abort();
}

// The set's automaton, built first when build is true and there is none
// yet; none where the set can't have one. Any number of threads may ask at
// once: one build is kept, and a build that lost the race is given back.
const PatternAutomaton* setAutomaton(const syllabix_set& set, bool build);

// The same as a hyphenator's source of the set's automaton.
inline AutomatonSource automataOf(const syllabix_set& set) {
  return {[](const void* context, bool build) { return setAutomaton(*static_cast<const syllabix_set*>(context), build); },
          &set};
}

}  // namespace syllabix::library
